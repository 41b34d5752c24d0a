// What the one-pass player and the parts of a decode in parts share: where
// a decoder starts for a start on the playback timeline (the priming rule)
// and the loop that decodes from there and hands on the bytes kept.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "decoder_component.h"
#include "hostkit/core/loader.h"
#include "hostkit/mpeg/playback_timeline.h"
#include "kel/module_interfaces.h"
#include "kel/ref.h"
#include "player.h"

namespace hostkit {

// Where decoding starts for a start on the timeline: the frame that holds
// it less the priming frames, as a decompressed offset the module seeks to,
// and what of the decoded bytes from there lies before the start.
// The restart frame is a whole number of filter cycles after the frame the
// decoder starts with from the data's start, so that it rounds alike.
struct StartPlan {
    std::uint64_t seekOffset = 0;  // 0: decode from the data's start
    std::uint64_t before = 0;      // decoded bytes before the start, from where decoding starts
};

// A decompressor of the module that has accepted the sound's format.
KelResult MakeDecompressor(LoadedModule& module, const SoundFormatRecord& format,
                           KelRef<IKelSoundDecompress>& decompressor);

StartPlan PlanStart(const PlaybackTimeline& t, std::uint64_t frameBytes, std::uint64_t start);

// One decode call of a decoder that stands where decoding starts: up to
// out->capacity bytes, counted in *count.
using DecodeStep = std::function<KelResult(DecoderOutputBuffer* out, std::uint32_t* count)>;

// Decodes with a decoder that stands where decoding starts: drops the
// first `skip` bytes, hands on the next `length` (UINT64_MAX: all up to the
// data's end) in pieces of at most block.size() bytes, and counts them in
// delivered. The data's end before the skip is over is kResEndOfData; before
// `length` bytes, the end of the sound.
KelResult DecodeSpan(const DecodeStep& decode, std::uint64_t skip, std::uint64_t length,
                     std::vector<std::uint8_t>& block, const PcmSink& sink, std::uint64_t& delivered);

}  // namespace hostkit
