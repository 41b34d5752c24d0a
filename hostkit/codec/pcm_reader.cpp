#include "pcm_reader.h"

namespace hostkit {

KelResult PcmReader::read(std::vector<std::int16_t>& samples, std::uint32_t maxFrames, std::uint32_t& frames) {
    frames = 0;
    const std::uint32_t left = input_.frames - done_;
    const std::uint32_t want = left < maxFrames ? left : maxFrames;
    if (ended_ || want == 0) return kResOk;
    samples.resize(static_cast<std::size_t>(want) * static_cast<std::uint32_t>(input_.channels));
    std::uint32_t got = 0;
    const KelResult r = input_.stream->Read(samples.data(), want * frameBytes_, &got);
    if (r == kResEndOfData) {
        ended_ = true;
    } else if (r != kResOk) {
        return r;
    }
    if (got > want * frameBytes_) return kResBadParameter;
    if (got == 0) ended_ = true;
    frames = got / frameBytes_;
    done_ += frames;
    return kResOk;
}

}  // namespace hostkit
