// Fault injection in the manner of SQLite's test shims: every host operation
// passes through a checkpoint that counts it, may record it, and fails it
// when it is the call a test chose.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kel/result.h"

namespace hostkit {

// The code an injected failure returns unless a test chooses another.
inline constexpr KelResult kResInjected = 0x8004FA17u;

enum class FaultKind {
    None,
    Fail,   // the operation returns the fault code (allocations and handles give null)
    Short,  // a read delivers part of what was asked, then reports kResEndOfData
    Empty,  // a read succeeds with 0 bytes
};

class Faults {
public:
    static Faults& instance() {
        static Faults faults;
        return faults;
    }

    // Back to no faults, no recording, call count 0.
    void reset();
    // Fail the nth call (1-based) of the operations whose name contains
    // filter (all when empty) with the given kind and code.
    void failCall(std::uint64_t nth, FaultKind kind = FaultKind::Fail, KelResult code = kResInjected,
                  const std::string& filter = std::string());
    // Fail every call of the matching operations from the nth on.
    void failFrom(std::uint64_t nth, FaultKind kind = FaultKind::Fail, KelResult code = kResInjected,
                  const std::string& filter = std::string());

    // The checkpoint: says whether and how the call fails, counting it (and
    // recording it) while a failure is armed or recording is on. With
    // nothing armed and nothing recorded it changes nothing, so distinct
    // host objects may then be used from threads of their own.
    FaultKind check(const char* operation) { return quiet_ ? FaultKind::None : checkArmed(operation); }
    KelResult code() const { return code_; }
    // True while a failure is armed or calls are recorded: each call counts.
    bool counting() const { return !quiet_; }

    // Calls counted since the last failCall/failFrom (while armed or recording).
    std::uint64_t calls() const { return calls_; }
    std::uint64_t injected() const { return injected_; }
    void record(bool on) {
        recording_ = on;
        updateQuiet();
    }
    const std::vector<std::string>& trace() const { return trace_; }
    void clearTrace() { trace_.clear(); }

private:
    FaultKind checkArmed(const char* operation);
    void updateQuiet() { quiet_ = filter_.empty() && !recording_ && (failAt_ == 0 || kind_ == FaultKind::None); }

    bool quiet_ = true;
    std::uint64_t calls_ = 0;
    std::uint64_t failAt_ = 0;
    bool failOnward_ = false;
    std::uint64_t injected_ = 0;
    FaultKind kind_ = FaultKind::None;
    KelResult code_ = kResInjected;
    std::string filter_;
    bool recording_ = false;
    std::vector<std::string> trace_;
};

// True when this call of the operation is to fail outright.
inline bool FaultHit(const char* operation) { return Faults::instance().check(operation) == FaultKind::Fail; }
inline KelResult FaultCode() { return Faults::instance().code(); }

}  // namespace hostkit
