// Plays a QRB sound through the module's decompressor: the host's side of
// playback, as the command line uses it.
#pragma once

#include <cstdint>
#include <functional>

#include "hostkit/core/loader.h"
#include "hostkit/mpeg/playback_timeline.h"

namespace hostkit {

struct PlayOptions {
    // Where delivery starts, in decoded bytes on the playback timeline (byte 0
    // is the sound's first sample frame).
    std::uint32_t startByte = 0;
    // Size of each decoded block asked of the decompressor.
    std::uint32_t blockBytes = 16384;
};

// Receives decoded 16-bit PCM; a non-zero result stops playback and is returned.
using PcmSink = std::function<KelResult(const std::uint8_t* data, std::uint32_t size)>;

struct PlayReport {
    // The sound's description in decompressed terms.
    SoundFormatRecord decompressed{};
    // Where the sound lies in the decoded frames.
    PlaybackTimeline timeline{};
    std::uint64_t bytesDelivered = 0;
};

// dataStream holds the QRB data (MPEG frames from position 0 on) and
// description is the sound's format object. The description itself is not
// changed.
KelResult PlayQrbSound(LoadedModule& module, HostStream* dataStream, IKelUnknown* description,
                       const PlayOptions& options, const PcmSink& sink, PlayReport* report);

}  // namespace hostkit
