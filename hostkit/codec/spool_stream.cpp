#include "spool_stream.h"

#include "faults.h"

namespace hostkit {

SpoolStream::SpoolStream(std::FILE* file, std::uint32_t size)
    : SizedReadStream("SpoolStream", size, EndReport::EmptyRead), file_(file) {}

SpoolStream::~SpoolStream() {
    if (file_ != nullptr) std::fclose(file_);
}

KelResult SpoolStream::readAt(std::uint8_t* out, std::uint32_t count, std::uint32_t& got) {
    if (std::fseek(file_, static_cast<long>(position()), SEEK_SET) != 0) return kResHostIo;
    got = static_cast<std::uint32_t>(std::fread(out, 1, count, file_));
    return got < count ? kResHostIo : kResOk;
}

KelResult PassThroughStream::Read(void* buffer, std::uint32_t count, std::uint32_t* actual) {
    std::uint32_t got = 0;
    const KelResult r = inner()->Read(buffer, count, &got);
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

}  // namespace hostkit
