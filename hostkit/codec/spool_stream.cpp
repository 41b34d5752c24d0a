#include "spool_stream.h"

#include "faults.h"

namespace hostkit {

SpoolStream::SpoolStream(std::FILE* file, std::uint32_t size) : StreamBase("SpoolStream"), file_(file), size_(size) {}

SpoolStream::~SpoolStream() {
    if (file_ != nullptr) std::fclose(file_);
}

KelResult SpoolStream::Read(void* buffer, std::uint32_t count, std::uint32_t* actual) {
    if (actual != nullptr) *actual = 0;
    std::uint32_t deliver = count;
    bool shortened = false;
    const KelResult fault = readFault("HostStream::Read", deliver, shortened);
    if (fault != kResOk) return fault;
    const std::uint32_t left = size_ - position_;
    if (deliver > left) deliver = left;
    if (deliver == 0) return count == 0 ? kResOk : kResEndOfData;
    if (std::fseek(file_, static_cast<long>(position_), SEEK_SET) != 0) return kResHostIo;
    const std::size_t got = std::fread(buffer, 1, deliver, file_);
    position_ += static_cast<std::uint32_t>(got);
    if (actual != nullptr) *actual = static_cast<std::uint32_t>(got);
    if (got < deliver) return kResHostIo;
    return shortened ? kResEndOfData : kResOk;
}

KelResult SpoolStream::Write(const void*, std::uint32_t, std::uint32_t* actual) {
    if (actual != nullptr) *actual = 0;
    return kResNotImplemented;
}

KelResult SpoolStream::GetPosition(std::uint32_t* position) {
    if (FaultHit("HostStream::GetPosition")) return FaultCode();
    *position = position_;
    return kResOk;
}

KelResult SpoolStream::SetPosition(std::uint32_t position) {
    if (FaultHit("HostStream::SetPosition")) return FaultCode();
    if (position > size_) return kResEndOfData;
    position_ = position;
    return kResOk;
}

KelResult SpoolStream::GetEnd(std::uint32_t* end) {
    if (FaultHit("HostStream::GetEnd")) return FaultCode();
    *end = size_;
    return kResOk;
}

PassThroughStream::PassThroughStream(HostStream* source) : StreamBase("PassThroughStream"), source_(source) {
    source_->AddRef();
}

PassThroughStream::~PassThroughStream() { source_->Release(); }

KelResult PassThroughStream::Read(void* buffer, std::uint32_t count, std::uint32_t* actual) {
    std::uint32_t got = 0;
    const KelResult r = source_->Read(buffer, count, &got);
    if (got > count) got = count;
    if (actual != nullptr) *actual = got;
    // The bytes of a short read are delivered as a plain success; the end
    // comes with the next read, empty.
    if (r == kResEndOfData && got > 0) return kResOk;
    return r;
}

KelResult PassThroughStream::Write(const void*, std::uint32_t, std::uint32_t* actual) {
    if (actual != nullptr) *actual = 0;
    return kResNotImplemented;
}

KelResult PassThroughStream::GetPosition(std::uint32_t* position) { return source_->GetPosition(position); }
KelResult PassThroughStream::SetPosition(std::uint32_t position) { return source_->SetPosition(position); }
KelResult PassThroughStream::GetEnd(std::uint32_t* end) { return source_->GetEnd(end); }

}  // namespace hostkit
