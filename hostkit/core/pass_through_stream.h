// The host's conversion of data that is already in the asked form: a stream
// that reads and positions straight through the source; writes are refused.
// It delivers exactly what is asked while bytes remain and returns
// kResEndOfData only with nothing, so a reader that drops the bytes of an
// kResEndOfData read loses none.
#pragma once

#include <cstdint>

#include "forwarding_stream.h"

namespace hostkit {

class PassThroughStream : public ForwardingStream {
public:
    explicit PassThroughStream(HostStream* source) : ForwardingStream("PassThroughStream", source) {}

    KelResult KEL_CALL Read(void* buffer, std::uint32_t count, std::uint32_t* actual) override;
    KelResult KEL_CALL Write(const void*, std::uint32_t, std::uint32_t* actual) override;
};

}  // namespace hostkit
