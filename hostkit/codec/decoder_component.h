// The decoder component for QRB data, over libmpg123's feed interface.
//
// DecoderOpen(stream, &kDecoderArgumentId, context) starts decoding at the
// stream's current position. DecoderDecode(DecoderOutputBuffer*, uint32*
// count) fills the buffer with 16-bit PCM in native byte order (interleaved
// when stereo) and stores the byte count; it returns kResEndOfData, with what
// it could still deliver, once the sound is over. DecoderClose ends decoding
// and leaves the stream where it is. The fourth operation, DecoderRestart,
// drops what the decoder holds and starts again at the stream's current
// position.
#pragma once

#include <cstdint>

namespace hostkit {

struct DecoderOutputBuffer {
    void* data;
    std::uint32_t capacity;
};

}  // namespace hostkit
