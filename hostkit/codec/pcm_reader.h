// Reads whole sample frames of 16-bit PCM from a host stream.
#pragma once

#include <cstdint>
#include <vector>

#include "conversion_encoders.h"

namespace hostkit {

class PcmReader {
public:
    explicit PcmReader(const PcmInput& input)
        : input_(input), frameBytes_(2u * static_cast<std::uint32_t>(input.channels)), carry_(frameBytes_) {}

    // Up to maxFrames frames into samples; 0 frames at the end of the sound
    // (its frame count or the end of the stream). A read that ends inside a
    // frame keeps those bytes for the next; a part frame at the very end of
    // the stream is no sample frame and is left out.
    KelResult read(std::vector<std::int16_t>& samples, std::uint32_t maxFrames, std::uint32_t& frames);
    std::uint32_t framesRead() const { return done_; }

private:
    PcmInput input_;
    std::uint32_t frameBytes_;
    std::uint32_t done_ = 0;
    bool ended_ = false;
    // Bytes of a frame that a read ended inside, kept for the next read.
    std::vector<std::uint8_t> carry_;
    std::uint32_t carried_ = 0;
};

}  // namespace hostkit
