// Plays a QRB sound through the module's decompressor: the host's side of
// playback, as the command line uses it.
#pragma once

#include <cstdint>
#include <functional>

#include "hostkit/core/loader.h"
#include "hostkit/mpeg/playback_timeline.h"

namespace hostkit {

// Decoded bytes from which decoding in parts gains on the one pass.
inline constexpr std::uint64_t kMinPartedBytes = 4u << 20;

struct PlayOptions {
    // Where delivery starts, in decoded bytes on the playback timeline (byte 0
    // is the sound's first sample frame).
    std::uint32_t startByte = 0;
    // Size of each decoded block asked of the decompressor.
    std::uint32_t blockBytes = 16384;
    // Decoders side by side: above 1, a sound long enough to gain whose data
    // is frames of one kind throughout is decoded in parts (part_player.h),
    // with the same bytes as the one pass.
    unsigned jobs = 1;
    // Decoded bytes below which the one pass is used whatever jobs says
    // (0: parts whenever there are two).
    std::uint64_t minPartedBytes = kMinPartedBytes;
};

// Receives decoded 16-bit PCM; a non-zero result stops playback and is
// returned. What it throws leaves the player once the threads of a decode in
// parts have ended.
using PcmSink = std::function<KelResult(const std::uint8_t* data, std::uint32_t size)>;

struct PlayReport {
    // The sound's description in decompressed terms.
    SoundFormatRecord decompressed{};
    // Where the sound lies in the decoded frames.
    PlaybackTimeline timeline{};
    std::uint64_t bytesDelivered = 0;
    // Parts decoded side by side; 0 when the sound was played in one pass.
    std::uint64_t parts = 0;
};

// Decoded bytes on the timeline (every frame counted from the data's first)
// where the sound as played starts and stops (UINT64_MAX: at the data's end).
struct SoundSpan {
    std::uint64_t start = 0;
    std::uint64_t stop = 0;
};
SoundSpan SpanOf(const PlaybackTimeline& timeline, const PlayOptions& options);

// dataStream holds the QRB data (MPEG frames from position 0 on) and
// description is the sound's format object. The description itself is not
// changed.
KelResult PlayQrbSound(LoadedModule& module, HostStream* dataStream, IKelUnknown* description,
                       const PlayOptions& options, const PcmSink& sink, PlayReport* report);

}  // namespace hostkit
