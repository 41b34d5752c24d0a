/*
 * Arms one failure at a time and decides at each checkpoint whether it strikes. Arming recomputes
 * the quiet flag, which lets check() skip all of this.
 */
#include "faults.h"

namespace hostkit {

void Faults::reset() { *this = Faults(); }

void Faults::failCall(std::uint64_t nth, FaultKind kind, KelResult code, const std::string& filter) {
    // Counting restarts, so nth is relative to this arming; injected_ carries on.
    calls_ = 0;
    failAt_ = nth;
    failOnward_ = false;
    kind_ = kind;
    code_ = code;
    filter_ = filter;
    updateQuiet();
}

void Faults::failFrom(std::uint64_t nth, FaultKind kind, KelResult code, const std::string& filter) {
    failCall(nth, kind, code, filter);
    failOnward_ = true;
}

FaultKind Faults::checkArmed(const char* operation) {
    if (!filter_.empty() && std::string(operation).find(filter_) == std::string::npos) return FaultKind::None;
    ++calls_;
    if (recording_) trace_.emplace_back(operation);
    if (failAt_ == 0 || kind_ == FaultKind::None) return FaultKind::None;
    // With failAt_ 3, failCall strikes call 3 alone and failFrom strikes 3, 4, 5 and on.
    if (calls_ == failAt_ || (failOnward_ && calls_ > failAt_)) {
        ++injected_;
        return kind_;
    }
    return FaultKind::None;
}

}  // namespace hostkit
