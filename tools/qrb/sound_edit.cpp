/*
 * Carries a sound's anchors and loop points between an import and an export. An imported sound
 * becomes an edit whose times are in milliseconds; a held source later gives the description, the
 * data stream and the anchors to whoever opens it. Anchor times are turned into frames only at
 * that opening, with the sample rate of the held description.
 */
#include "sound_edit.h"

#include <utility>

#include "hostkit/core/bytes_and_units.h"
#include "module/format/big_endian.h"
#include "module/format/loop_words.h"
#include "module/format/sound_arithmetic.h"

namespace qrbtool {

SoundEdit StoredEdit(const HeaderView& header, const ImportedSound& sound) {
    SoundEdit edit;
    const SoundFormatRecord& d = sound.description();
    const std::vector<hostkit::ReceivedAnchor>& anchors = sound.anchors();
    edit.anchors.reserve(anchors.size());
    // Header entries and delivered anchors are paired by index. Past the header's entries the time
    // is worked out from the frame, in 64 bits because frame times 1000 can outgrow 32, and is 0
    // without a usable rate.
    for (std::size_t i = 0; i < anchors.size(); ++i) {
        EditAnchor a;
        a.label = anchors[i].label;
        // The reader hands over frames; the times are the file's own, as
        // stored, for every entry the file holds.
        a.timeMs = i < header.anchors.size()
                       ? header.anchors[i].timeMs
                       : (d.sampleRate > 0 ? static_cast<std::uint32_t>(static_cast<std::uint64_t>(
                                                 static_cast<std::uint32_t>(anchors[i].frame)) *
                                                 hostkit::kMsPerSecond / static_cast<std::uint64_t>(d.sampleRate))
                                           : 0);
        edit.anchors.push_back(std::move(a));
    }
    edit.loop.startMs = d.savedLoopStartMs;
    edit.loop.endMs = d.savedLoopEndMs;
    return edit;
}

// Rounds up so that cutting the frame back to milliseconds returns the same time: 1 ms at 44100 Hz
// is 44.1 frames, stored as 45, which gives 1 ms again, where 44 would give 0. A rate of zero or
// less gives frame 0.
std::int32_t FrameForMs(std::uint32_t timeMs, std::int32_t rate) {
    if (rate <= 0) return 0;
    const std::uint64_t r = static_cast<std::uint64_t>(rate);
    return static_cast<std::int32_t>((timeMs * r + hostkit::kMsPerSecond - 1) / hostkit::kMsPerSecond);
}

// Leaves the rounding to FrameFromMs, so it is not interchangeable with the round-up in
// FrameForMs.
std::int32_t ImportedFrame(std::uint32_t timeMs, std::int32_t rate) {
    return static_cast<std::int32_t>(FrameFromMs(static_cast<double>(rate), static_cast<double>(timeMs)));
}

// The description holds the loop in two forms, the saved milliseconds and the words derived from
// them; setting both here keeps them in step.
void SetLoopPoints(SoundFormatRecord& d, const LoopPoints& loop) {
    d.savedLoopStartMs = loop.startMs;
    d.savedLoopEndMs = loop.endMs;
    // As the reader has them: the milliseconds taken as signed.
    SetCompressedLoopWords(d, AsSigned32(loop.startMs), AsSigned32(loop.endMs));
}

HeldSoundSource::HeldSoundSource(const SoundFormatRecord& description, HostStream* data,
                                         std::vector<EditAnchor> anchors)
    : SourceReader("HeldSoundSource"), description_(description), data_(KelRef<HostStream>::Share(data)), anchors_(std::move(anchors)) {}

HeldSoundSource::~HeldSoundSource() = default;

KelResult HeldSoundSource::openSound(SoundFormatRecord& description, KelRef<HostStream>& stream,
                                         std::vector<hostkit::SourceAnchor>& anchors) {
    // Rewinding comes first, so each opening starts at the first byte and a failure leaves the
    // caller's arguments untouched.
    const KelResult r = data_->SetPosition(0);
    if (r != kResOk) return r;
    // Must precede the loop, which reads the sample rate from the copied description.
    description = description_;
    anchors.reserve(anchors_.size());
    for (const EditAnchor& a : anchors_)
        anchors.push_back(hostkit::SourceAnchor{FrameForMs(a.timeMs, description.sampleRate), a.label});
    // The caller gets the held stream itself, so its read position is shared between openings.
    stream.share(data_.get());
    return kResOk;
}

}  // namespace qrbtool
