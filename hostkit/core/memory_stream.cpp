#include "memory_stream.h"

#include <algorithm>
#include <cstring>

#include "faults.h"

namespace hostkit {

MemoryStream::MemoryStream(std::shared_ptr<std::vector<std::uint8_t>> bytes)
    : StreamBase("MemoryStream"), bytes_(std::move(bytes)) {}

MemoryStream::MemoryStream(std::vector<std::uint8_t> bytes)
    : StreamBase("MemoryStream"), bytes_(std::make_shared<std::vector<std::uint8_t>>(std::move(bytes))) {}

KelResult MemoryStream::Read(void* buffer, std::uint32_t count, std::uint32_t* actual) {
    if (actual != nullptr) *actual = 0;
    ++reads_;
    std::uint32_t deliver = count;
    bool shortened = false;
    const KelResult fault = readFault("HostStream::Read", deliver, shortened);
    if (fault != kResOk) return fault;
    const std::uint64_t available = bytes_->size() > position_ ? bytes_->size() - position_ : 0;
    if (deliver > available) {
        deliver = static_cast<std::uint32_t>(available);
        shortened = true;
    }
    if (deliver > 0) std::memcpy(buffer, bytes_->data() + position_, deliver);
    position_ += deliver;
#if defined(__GNUC__)
    // A reader that read this much will likely read as much again from here:
    // ask for those bytes now, so they arrive while it works on these.
    const std::size_t ahead = std::min<std::size_t>(deliver, bytes_->size() - position_);
    for (std::size_t i = 0; i < ahead; i += kPrefetchStride) __builtin_prefetch(bytes_->data() + position_ + i);
#endif
    if (actual != nullptr) *actual = deliver;
    return shortened ? kResEndOfData : kResOk;
}

KelResult MemoryStream::Write(const void* data, std::uint32_t count, std::uint32_t* actual) {
    if (actual != nullptr) *actual = 0;
    if (FaultHit("HostStream::Write")) return FaultCode();
    const std::uint64_t end = static_cast<std::uint64_t>(position_) + count;
    if (end > kMaxStreamBytes) return kResHostTooLarge;
    if (end > bytes_->size()) bytes_->resize(static_cast<std::size_t>(end));
    if (count > 0) std::memcpy(bytes_->data() + position_, data, count);
    position_ = static_cast<std::uint32_t>(end);
    if (actual != nullptr) *actual = count;
    return kResOk;
}

KelResult MemoryStream::GetPosition(std::uint32_t* position) {
    if (FaultHit("HostStream::GetPosition")) return FaultCode();
    *position = position_;
    return kResOk;
}

KelResult MemoryStream::SetPosition(std::uint32_t position) {
    ++seeks_;
    if (FaultHit("HostStream::SetPosition")) return FaultCode();
    if (position > bytes_->size()) return kResEndOfData;
    position_ = position;
    return kResOk;
}

KelResult MemoryStream::GetEnd(std::uint32_t* end) {
    if (FaultHit("HostStream::GetEnd")) return FaultCode();
    if (bytes_->size() > kMaxStreamBytes) return kResHostTooLarge;
    *end = static_cast<std::uint32_t>(bytes_->size());
    return kResOk;
}

}  // namespace hostkit
