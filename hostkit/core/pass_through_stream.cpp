#include "pass_through_stream.h"

namespace hostkit {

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
