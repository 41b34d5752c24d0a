#include "pcm_reader.h"

#include <cstring>

namespace hostkit {

KelResult PcmReader::read(std::vector<std::int16_t>& samples, std::uint32_t maxFrames, std::uint32_t& frames) {
    frames = 0;
    const std::uint32_t left = input_.frames - done_;
    const std::uint32_t want = left < maxFrames ? left : maxFrames;
    if (want == 0) return kResOk;
    samples.resize(static_cast<std::size_t>(want) * static_cast<std::uint32_t>(input_.channels));
    auto* out = reinterpret_cast<std::uint8_t*>(samples.data());
    const std::uint32_t bytes = want * frameBytes_;
    // The part of a frame that the last read ended inside comes first, so
    // that a stream handing out odd pieces keeps every later sample aligned.
    if (carried_ > 0) std::memcpy(out, carry_.data(), carried_);
    std::uint32_t have = carried_;
    // Reads go on until a whole frame is in: 0 frames means the end.
    while (have < frameBytes_ && !ended_) {
        std::uint32_t got = 0;
        const KelResult r = input_.stream->Read(out + have, bytes - have, &got);
        if (r == kResEndOfData) {
            ended_ = true;
        } else if (r != kResOk) {
            return r;
        }
        if (got > bytes - have) return kResBadParameter;
        if (got == 0) ended_ = true;
        have += got;
    }
    frames = have / frameBytes_;
    carried_ = have - frames * frameBytes_;
    if (carried_ > 0) std::memcpy(carry_.data(), out + static_cast<std::size_t>(frames) * frameBytes_, carried_);
    done_ += frames;
    return kResOk;
}

}  // namespace hostkit
