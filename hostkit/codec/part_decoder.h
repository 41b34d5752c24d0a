// What a part of a decode in parts is decoded through: the module's
// decompressor for the player, the host's own decoder component for the
// decoding stream. Made and released on the calling thread; in between, one
// part's thread at a time begins, decodes and ends it on the part's stream.
#pragma once

#include <cstdint>

#include "decoder_component.h"
#include "kel/host_services.h"

namespace hostkit {

class PartDecoder {
public:
    // Starts decoding stream from its current position.
    virtual KelResult begin(HostStream* stream) = 0;
    // As the decoder component's decode: up to out->capacity bytes, counted in *count.
    virtual KelResult decode(DecoderOutputBuffer* out, std::uint32_t* count) = 0;
    virtual KelResult end(HostStream* stream) = 0;

protected:
    ~PartDecoder() = default;
};

}  // namespace hostkit
