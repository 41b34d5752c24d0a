/*
 * Keeps the open flag and call counts that streams share, and applies injected faults to their
 * reads.
 */
#include "stream_base.h"

#include "faults.h"

namespace hostkit {

KelResult StreamBase::Open(std::uint32_t access, std::uint32_t variant) {
    if (FaultHit("HostStream::Open")) return FaultCode();
    if (open_) return kResAlreadyOpen;
    // The subclass opens first: if it fails, the flag and counts stay untouched and Open can be
    // tried again.
    const KelResult r = onOpen(access);
    if (r != kResOk) return r;
    open_ = true;
    ++opens_;
    access_ = access;
    variant_ = variant;
    return kResOk;
}

KelResult StreamBase::Close() {
    if (FaultHit("HostStream::Close")) return FaultCode();
    if (!open_) return kResHostNotOpen;
    open_ = false;
    ++closes_;
    return kResOk;
}

KelResult StreamBase::Flush() {
    if (FaultHit("HostStream::Flush")) return FaultCode();
    ++flushes_;
    return kResOk;
}

KelResult StreamBase::readFault(const char* op, std::uint32_t& deliver, bool& shortened) {
    Faults& faults = Faults::instance();
    switch (faults.check(op)) {
        case FaultKind::Fail:
            return faults.code();
        case FaultKind::Short:
            deliver = deliver / 2;
            shortened = true;
            return kResOk;
        // Unlike Short, leaves shortened alone, so a caller can tell an empty read from a cut one.
        case FaultKind::Empty:
            deliver = 0;
            return kResOk;
        case FaultKind::None:
            break;
    }
    return kResOk;
}

}  // namespace hostkit
