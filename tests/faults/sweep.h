// A fault sweep in the manner of SQLite's fault-injection tests. A scenario
// runs once in a fresh host session while the host kit records its calls;
// then once more for every recorded call and every way that call can fail,
// each time in a fresh session with exactly that call failing. Every run must
// release everything it made, and the scenario's result must be what its
// table of expectations says for the failed call.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hostkit/core/faults.h"
#include "hostkit/core/loader.h"

namespace qrbfault {

// What one run of a scenario produced.
struct Outcome {
    KelResult result = kResOk;
    // The bytes the run wrote, for scenarios that write a file or stream.
    std::vector<std::uint8_t> output;
    // When the scenario watches its output stream: after each successful
    // Write, the host call's index and the bytes written so far.
    struct WriteMark {
        std::uint64_t call;
        std::size_t total;
    };
    std::vector<WriteMark> writes;
    bool watched = false;
};

// The call a run fails.
struct Site {
    std::size_t index = 0;       // 1-based position among all recorded calls
    std::string op;              // e.g. "HostStream::Read"
    std::size_t occurrence = 0;  // 1-based count of op among the calls up to index
    hostkit::FaultKind kind = hostkit::FaultKind::Fail;
    KelResult code = 0;          // the code injected (Fail only)
    const std::vector<std::string>* trace = nullptr;  // the fault-free run's calls

    bool is(const char* name) const { return op == name; }
    // The phase the scenario marked last before this call ("" before any).
    std::string phase() const;
    // True when no call named name comes between this one and the next
    // mark (or the end): the phase's last call of that name.
    bool lastInPhase(const char* name) const;
    // True when this is the first call named name in its phase.
    bool firstInPhase(const char* name) const;
    // How many calls named name precede this one.
    std::size_t before(const char* name) const;
};

enum class Verdict {
    Code,        // the result is exactly `code`
    NotSuccess,  // the result is any failure
    Succeeds,    // the failure is tolerated and the operation still succeeds
    CodeOrOk,    // the result is `code` or success
    Any,         // the failure is tolerated; any result, cleanup still checked
};

struct Expect {
    Verdict verdict = Verdict::Code;
    KelResult code = 0;
};

inline Expect ExpectCode(KelResult code) { return {Verdict::Code, code}; }
inline Expect ExpectFailure() { return {Verdict::NotSuccess, 0}; }
inline Expect ExpectSuccess() { return {Verdict::Succeeds, 0}; }
inline Expect ExpectAny() { return {Verdict::Any, 0}; }
inline Expect ExpectCodeOrSuccess(KelResult code) { return {Verdict::CodeOrOk, code}; }

// Marks the start of a phase of a scenario in the trace of host calls.
void Mark(const char* phase);

// The default for a failed call: a null allocation or handle gives
// kResOutOfMemory, a short read kResEndOfData, any other failure the injected
// code unchanged; a read that succeeds empty may end anyhow.
Expect DefaultExpect(const Site& site);

struct Scenario {
    std::string name;
    // Runs the scenario in the given session and releases all it holds.
    std::function<Outcome(hostkit::HostSession&)> run;
    // The scenario's table: an expectation for the sites it knows, nullopt
    // for the default.
    std::function<std::optional<Expect>(const Site&)> expect;
    // Checks the bytes of a run with a failure against the fault-free run's.
    std::function<void(const Site&, const Expect&, const Outcome& clean, const Outcome& run)> checkOutput;
    // The host needs the codec adapters.
    bool codecs = false;
    // Or codec hooks of the scenario's own (test doubles), made per session.
    std::function<std::unique_ptr<hostkit::CodecHooks>()> hooks;
    // What the fault-free run must return.
    KelResult cleanResult = kResOk;
};

// Runs the whole sweep; reports every fault through GoogleTest.
void Sweep(const Scenario& scenario);

// Output checks for writers: the run's bytes are a prefix of the fault-free
// output; a failure that must propagate leaves exactly what the Writes before
// it wrote (exactly, when the output stream was watched).
void ExpectWrittenPrefix(const Site& site, const Expect& expect, const Outcome& clean, const Outcome& run);

// A fresh session; the codec adapters are added when asked for and built in.
std::unique_ptr<hostkit::HostSession> OpenSession(const Scenario& scenario, std::string* error);

// The bytes written so far to a watched stream, with the index of each Write.
void NoteWrite(Outcome& outcome, std::size_t total);

}  // namespace qrbfault
