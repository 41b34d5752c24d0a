// Where the sound lies in what the decoder gives for QRB data, worked out
// once from the data's first frame for every path that turns the data into
// samples (the player, the decoding stream and so the import's decode mode).
//
// Positions count decoded sample frames of every frame of the data, an info
// frame included, as the module's frame walk counts them; the decoder skips
// an info frame at the data's start. Where the data begins with an info frame, the
// lead-in that libmpg123's gapless decoding drops (the info frame, the
// encoder's delay and the decoder's own delay) is dropped, and the sound ends
// where the recorded padding begins. Data without an info frame keeps every
// decoded sample.
#pragma once

#include <cstdint>

#include "hostkit/mpeg/info_frame_record.h"
#include "kel/host_services.h"

namespace hostkit {

struct PlaybackTimeline {
    bool hasFrames = false;
    int version = 0;
    int layer = 0;
    int sampleRate = 0;
    std::uint32_t channels = 0;
    std::uint32_t samplesPerFrame = 0;
    // The data's first frame as an info frame: info.present when it is one.
    InfoFrameRecord info;
    // Where the decoder's output starts when it decodes from the data's start:
    // after the info frame, which it skips.
    std::uint64_t decoderStart = 0;
    // Frames the synthesis filter turns through before it stands as at the
    // start: a decoder restarted this many frames after the first decoded one
    // rounds exactly as one that decoded them.
    std::uint32_t filterCycleFrames = 1;
    // Decoded sample frames before sample frame 0 of the sound.
    std::uint64_t leadIn = 0;
    // The decoded sample frame at which the sound stops, when the info frame records it.
    bool bounded = false;
    std::uint64_t end = 0;
    // Frames to decode and drop before the frame that holds a start, so that
    // the bit reservoir and the overlap of the frames before it are in place.
    std::uint32_t primingFrames = 0;

    // Sample frames of the sound when the decoder gives `decoded` in all.
    std::uint64_t length(std::uint64_t decoded) const {
        const std::uint64_t stop = bounded && end < decoded ? end : decoded;
        return stop > leadIn ? stop - leadIn : 0;
    }
};

// The encoder padding that an info frame records for t's data cut to its
// first `frames` frames after the info frame: the sound ends where t's
// ends, or where the decoded samples of those frames end when that comes
// first. t's own padding when t does not bound the sound.
std::uint32_t PaddingForFrames(const PlaybackTimeline& t, std::uint64_t frames);

// Reads the first frame of data (the QRB data from position 0 on) and leaves
// the position where the read ended. Data without a frame gives a timeline
// with hasFrames false and nothing to drop.
KelResult ReadPlaybackTimeline(HostStream* data, PlaybackTimeline& out);

// The same from bytes already in memory, the data's first bytes.
PlaybackTimeline TimelineOf(const std::uint8_t* bytes, std::uint32_t size);

}  // namespace hostkit
