// Decoding in parts side by side: the sound is cut at frame boundaries into
// parts of about kPartBytes decoded bytes (fewer for a short sound, so that
// every decompressor gets one), each decoded by a decompressor of
// its own from the module on a thread of its own, started by the priming
// rule of a start (decode_span.h) so that its first kept byte is the one-pass
// decode's, and the parts are handed on in order. Rounds of as many parts as
// there are decompressors: while one round decodes, this thread hands on the
// round before and reads the data of the round after, so memory holds three
// rounds' parts, whatever the sound's length.
//
// The module's objects are made and released on this thread. Each
// decompressor, and the stream of the part it decodes, is then used by one
// thread at a time: its decompressing calls touch only its own decoder and
// that stream, never the module's shared counts.
#pragma once

#include "hostkit/core/loader.h"
#include "hostkit/mpeg/playback_timeline.h"
#include "kel/module_interfaces.h"
#include "player.h"

namespace hostkit {

// Plays the sound in parts when options.jobs is above 1, the span holds
// options.minPartedBytes and two parts, and the data is MPEG-1 frames of one
// kind throughout (PlanParts in part_rounds.h):
// inParts then says so and the result is the play's. `decompressor` is one
// begun on nothing yet, of the module, for the sound's format.
KelResult PlayInParts(LoadedModule& module, IKelSoundDecompress* decompressor, HostStream* dataStream,
                      const SoundFormatRecord& format, const PlaybackTimeline& timeline,
                      const PlayOptions& options, const PcmSink& sink, PlayReport& report, bool& inParts);

}  // namespace hostkit
