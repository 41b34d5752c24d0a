#include "progress_stream.h"

namespace qrbtool {

ProgressStream::ProgressStream(HostStream* inner, Progress& progress)
    : StreamBase("ProgressStream"), inner_(inner), progress_(progress) {
    inner_->AddRef();
}

ProgressStream::~ProgressStream() { inner_->Release(); }

KelResult ProgressStream::Open(std::uint32_t access, std::uint32_t variant) { return inner_->Open(access, variant); }

KelResult ProgressStream::Close() { return inner_->Close(); }

KelResult ProgressStream::Read(void* buffer, std::uint32_t count, std::uint32_t* actual) {
    const KelResult r = inner_->Read(buffer, count, actual);
    std::uint32_t position = 0;
    if (inner_->GetPosition(&position) == kResOk) progress_.update(position);
    return r;
}

KelResult ProgressStream::Write(const void* data, std::uint32_t count, std::uint32_t* actual) {
    return inner_->Write(data, count, actual);
}

KelResult ProgressStream::GetPosition(std::uint32_t* position) { return inner_->GetPosition(position); }

KelResult ProgressStream::SetPosition(std::uint32_t position) { return inner_->SetPosition(position); }

KelResult ProgressStream::GetEnd(std::uint32_t* end) { return inner_->GetEnd(end); }

}  // namespace qrbtool
