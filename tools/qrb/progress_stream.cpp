/*
 * Forwards each read, then reports the inner stream's position, not a byte sum, so seeks are
 * reflected.
 */
#include "progress_stream.h"

namespace qrbtool {

KelResult ProgressStream::Read(void* buffer, std::uint32_t count, std::uint32_t* actual) {
    const KelResult r = inner()->Read(buffer, count, actual);
    std::uint32_t position = 0;
    if (inner()->GetPosition(&position) == kResOk) progress_.update(position);
    return r;
}

}  // namespace qrbtool
