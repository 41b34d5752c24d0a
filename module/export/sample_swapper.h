// The byte reversal of 16-bit plain samples on their way into a QRB file.
#pragma once

#include <cstdint>

#include "kel/host_services.h"

namespace qrb_export {

// Writes 16-bit samples byte-reversed in runs of up to 1,024 through a
// staging buffer. A sample split across two writes is put together from the
// byte kept back; a last odd byte of the whole data is not written.
class SampleSwapper {
public:
    explicit SampleSwapper(HostStream* file) : file_(file) {}

    // The count bytes at data (any count, 0 included); the first failing
    // Write ends the call with its code.
    KelResult write(const std::uint8_t* data, std::uint32_t count);

private:
    HostStream* file_;
    std::uint8_t pending_ = 0;
    bool hasPending_ = false;
};

}  // namespace qrb_export
