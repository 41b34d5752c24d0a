/*
 * Reads in fixed steps: fault checkpoint, clamp to the end, readAt of the subclass, new position,
 * then the end report. Positions run from 0 to size_, and writing is refused.
 */
#include "sized_stream.h"

#include "faults.h"

namespace hostkit {

KelResult SizedReadStream::Read(void* buffer, std::uint32_t count, std::uint32_t* actual) {
    if (actual != nullptr) *actual = 0;
    std::uint32_t deliver = count;
    bool faultShortened = false;
    const KelResult fault = readFault("HostStream::Read", deliver, faultShortened);
    if (fault != kResOk) return fault;
    bool cut = false;
    const std::uint32_t left = size_ - position_;
    if (deliver > left) {
        deliver = left;
        cut = true;
    }
    std::uint32_t got = 0;
    KelResult r = kResOk;
    if (deliver > 0) {
        // Whatever readAt does to the position, it ends at the old one plus the bytes delivered.
        const std::uint32_t before = position_;
        r = readAt(static_cast<std::uint8_t*>(buffer), deliver, got);
        if (got > deliver) got = deliver;
        position_ = before + got;
    }
    if (actual != nullptr) *actual = got;
    if (r != kResOk) return r;
    // A read shortened by a fault reports the end in both report modes.
    if (faultShortened) return kResEndOfData;
    if (got < deliver) cut = true;
    // With 10 bytes left and 16 asked, both modes deliver 10; EmptyRead returns kResOk and
    // ShortRead returns kResEndOfData.
    if (report_ == EndReport::EmptyRead) return got == 0 && count > 0 ? kResEndOfData : kResOk;
    return cut ? kResEndOfData : kResOk;
}

KelResult SizedReadStream::Write(const void*, std::uint32_t, std::uint32_t* actual) {
    if (actual != nullptr) *actual = 0;
    return kResNotImplemented;
}

KelResult SizedReadStream::GetPosition(std::uint32_t* position) {
    if (FaultHit("HostStream::GetPosition")) return FaultCode();
    *position = position_;
    return kResOk;
}

KelResult SizedReadStream::SetPosition(std::uint32_t position) {
    if (FaultHit("HostStream::SetPosition")) return FaultCode();
    // The end itself is allowed; past it, size_ - position_ in Read would wrap around.
    if (position > size_) return kResEndOfData;
    return seekTo(position);
}

KelResult SizedReadStream::GetEnd(std::uint32_t* end) {
    if (FaultHit("HostStream::GetEnd")) return FaultCode();
    *end = size_;
    return kResOk;
}

}  // namespace hostkit
