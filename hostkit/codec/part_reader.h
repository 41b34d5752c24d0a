// A decode in parts read in order, as a stream is read: the parts of a span
// (part_rounds.h) decoded a round at a time, side by side, when the reader
// has taken the round before; a restart begins the parts anew at another
// place on the timeline by the priming rule, as a start does. Memory holds
// one round's parts. Everything but the parts' decoding runs on the calling
// thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "frame_index.h"
#include "part_rounds.h"

namespace hostkit {

class PartReader {
public:
    // data holds frames that PlanParts found may be decoded in parts, indexed
    // in index; one part of each round for each decoder. All outlive the reader.
    PartReader(HostStream* data, const PlaybackTimeline& t, const FrameIndex& index, std::uint32_t blockBytes,
               std::vector<PartDecoder*> decoders);

    // The parts of span from its start; nothing is decoded until a read.
    void restart(SoundSpan span);
    // The bytes of the span in all: those before its last part, and what the
    // last part decodes to.
    KelResult measure(std::uint64_t& bytes);
    // The next bytes, up to count; fewer with success at the span's end. A
    // part that failed ends the read with its failure, after what it decoded.
    KelResult read(std::uint8_t* out, std::uint32_t count, std::uint32_t& got);
    // Drops the next `bytes` where the part being read holds them; false
    // where it does not (nothing is dropped then).
    bool skipHeld(std::uint64_t bytes);

private:
    KelResult decodeRound();

    HostStream* data_;
    const PlaybackTimeline& timeline_;
    const FrameIndex& index_;
    std::vector<PartDecoder*> decoders_;
    std::vector<std::vector<std::uint8_t>> blocks_;
    std::unique_ptr<PartLayout> layout_;
    std::vector<Part> round_;
    std::uint64_t next_ = 0;     // the next part to decode
    std::size_t current_ = 0;    // the part of round_ being read
    std::size_t taken_ = 0;      // its bytes read
    KelResult failed_ = kResOk;  // a failure stays
};

}  // namespace hostkit
