// The pieces of a decode in parts that the player (part_player.h) and the
// decoding stream in parts (part_reader.h) share: when data is decoded in
// parts, where the parts begin, their data read on the calling thread into
// streams of their own, and a part decoded on a thread of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "frame_index.h"
#include "hostkit/mpeg/playback_timeline.h"
#include "kel/ref.h"
#include "part_decoder.h"
#include "player.h"

namespace hostkit {

// Decoded bytes in one part.
inline constexpr std::uint64_t kPartBytes = 2u << 20;

struct Part {
    bool used = false;
    bool last = false;
    std::uint64_t skip = 0;    // decoded bytes before the part's first
    std::uint64_t length = 0;  // bytes the part hands on (UINT64_MAX: up to the data's end)
    std::uint32_t from = 0;    // the part's data: the frame its decoder starts with,
    std::uint32_t to = 0;      // up to a few frames after its last
    KelRef<HostStream> stream;
    std::vector<std::uint8_t> pcm;
    std::uint64_t made = 0;
    KelResult result = kResOk;
};

// Where the span's parts begin and what their data is.
class PartLayout {
public:
    PartLayout(const PlaybackTimeline& t, const FrameIndex& index, SoundSpan span, unsigned jobs);

    std::uint64_t count() const { return count_; }
    // Where part k begins, in decoded bytes on the timeline.
    std::uint64_t begin(std::uint64_t k) const;
    // Makes part a fresh part k.
    void describe(std::uint64_t k, Part& part) const;

private:
    const PlaybackTimeline& t_;
    const FrameIndex& index_;
    SoundSpan span_;
    std::uint64_t frameBytes_ = 0;
    std::uint64_t decodedFrameBytes_ = 0;
    std::uint64_t framesPerPart_ = 0;
    std::uint64_t firstFrame_ = 0;
    std::uint64_t count_ = 0;
};

// Whether the span is decoded in parts: `parted` is false where the one pass
// decodes it (jobs below 2, not MPEG-1 frames of one kind throughout, too
// short to gain, fewer than two parts); where it is true, index holds the
// data's frames. A failing read of the data is returned with parted true.
KelResult PlanParts(HostStream* data, const PlaybackTimeline& t, SoundSpan span, unsigned jobs,
                    std::uint64_t minPartedBytes, FrameIndex& index, bool& parted);

// The part's data, read from the data stream into a stream of its own.
KelResult ReadPart(HostStream* data, Part& part);

// On the part's thread: the part through a decoder that only this thread
// uses meanwhile. Nothing leaves it by an exception.
void DecodePart(PartDecoder& decoder, std::vector<std::uint8_t>& block, Part& part);

// The tasks of a round, side by side; in turn while a test counts host
// calls, so that every run makes them in one order.
void RunRound(std::vector<std::function<void()>>& tasks);

}  // namespace hostkit
