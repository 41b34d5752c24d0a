// The host's conversion of data that is already in the asked form: a stream
// that reads straight from the source. It delivers exactly what is asked
// while bytes remain and returns kResEndOfData only with nothing, so a
// reader that drops the bytes of an kResEndOfData read loses none.
#pragma once

#include <cstdint>

#include "streams.h"

namespace hostkit {

class PassThroughStream : public StreamBase {
public:
    explicit PassThroughStream(HostStream* source);
    ~PassThroughStream() override;

    KelResult KEL_CALL Read(void* buffer, std::uint32_t count, std::uint32_t* actual) override;
    KelResult KEL_CALL Write(const void*, std::uint32_t, std::uint32_t* actual) override;
    KelResult KEL_CALL GetPosition(std::uint32_t* position) override;
    KelResult KEL_CALL SetPosition(std::uint32_t position) override;
    KelResult KEL_CALL GetEnd(std::uint32_t* end) override;

private:
    HostStream* source_;
};

}  // namespace hostkit
