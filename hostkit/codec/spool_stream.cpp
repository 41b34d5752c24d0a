/*
 * Reads converted data back from a temporary file, which the stream owns and closes when it is
 * destroyed.
 */
#include "spool_stream.h"

#include "hostkit/core/faults.h"

namespace hostkit {

SpoolStream::SpoolStream(std::FILE* file, std::uint32_t size)
    : SizedReadStream("SpoolStream", size, EndReport::EmptyRead), file_(file) {}

SpoolStream::~SpoolStream() {
    if (file_ != nullptr) std::fclose(file_);
}

KelResult SpoolStream::readAt(std::uint8_t* out, std::uint32_t count, std::uint32_t& got) {
    if (std::fseek(file_, static_cast<long>(position()), SEEK_SET) != 0) return kResHostIo;
    got = static_cast<std::uint32_t>(std::fread(out, 1, count, file_));
    // A short read counts as an I/O failure, not as the end of the data.
    return got < count ? kResHostIo : kResOk;
}

}  // namespace hostkit
