#include "playback_timeline.h"

#include <algorithm>
#include <vector>

#include "hostkit/mpeg/layer3_side_info.h"
#include "hostkit/mpeg/mpeg_header.h"
#include "hostkit/mpeg/mpeg_info_frame.h"

namespace hostkit {

namespace {

// Enough of the data's start for junk before the first frame and the largest frame.
constexpr std::uint32_t kProbeBytes = 16384;
// libmpg123's decoder delay, which its gapless decoding adds to the encoder's.
constexpr std::uint64_t kDecoderDelay = 529;
// Frames before the one that holds a start whose data must be whole: the
// granule overlap of the frame before it and, with one granule a frame, of
// the one before that.
constexpr std::uint32_t kOverlapFrames = 2;
// libmpg123's synthesis filter steps round a ring of 16 places, one step
// for every 32 samples, and remembers the 15 steps before. Where in the ring
// it stands decides how its sums round.
constexpr std::uint32_t kSynthesisRing = 16;
constexpr std::uint32_t kSamplesPerStep = 32;
constexpr std::uint32_t kSynthesisMemorySteps = 15;

bool Compatible(const MpegHeader& a, const MpegHeader& b) {
    return a.version == b.version && a.layer == b.layer && a.sampleRate == b.sampleRate && a.channels == b.channels;
}

// The first header that a frame of the same kind follows (or the data's end).
bool FirstFrame(const std::uint8_t* bytes, std::uint32_t size, std::uint32_t& at, MpegHeader& h) {
    for (std::uint32_t i = 0; i + kMpegHeaderBytes <= size; ++i) {
        if (!ParseMpegHeader(bytes + i, h) || h.frameBytes == 0) continue;
        const std::uint64_t next = static_cast<std::uint64_t>(i) + h.frameBytes;
        MpegHeader n;
        if (next + kMpegHeaderBytes > size || (ParseMpegHeader(bytes + next, n) && Compatible(h, n))) {
            at = i;
            return true;
        }
    }
    return false;
}

std::uint32_t PrimingFrames(const MpegHeader& h) {
    // Layers I and II: the synthesis filter's memory of the frames before.
    const std::uint32_t steps = h.samplesPerFrame / kSamplesPerStep;
    if (h.layer != 3) return (kSynthesisMemorySteps + steps - 1) / steps;
    int count = 0;
    const int lowest = MpegBitRates(h.version, h.layer, count)[0];
    const std::uint32_t overhead = kMpegHeaderBytes + kMpegCrcBytes + h.sideInfoBytes;
    const std::uint32_t frame = MpegFrameBytesAt(h, lowest);
    const std::uint32_t mainData = frame > overhead ? frame - overhead : 1;
    const std::uint32_t reach = Layer3ReservoirReach(h);
    return (reach + mainData - 1) / mainData + kOverlapFrames;
}

// The info frame as libmpg123 reads it: an "Info" or "Xing" tag after zeroed
// side information, its frame count, and the encoder's delay and padding
// when encoder information follows.
void ReadInfoFrame(const std::uint8_t* frame, const MpegHeader& h, PlaybackTimeline& t) {
    const InfoFrameLayout l = LocateInfoFrame(frame, h);
    if (!l.record.present) return;
    t.info = l.record;
    t.decoderStart = h.samplesPerFrame;
    t.leadIn = h.samplesPerFrame;
    const InfoFrameRecord& r = l.record;
    if (!r.recordsFrames || r.recordedFrames == 0) return;
    // libmpg123's gapless decoding, with the encoder's delay and padding where they are recorded.
    t.leadIn = h.samplesPerFrame + r.encoderDelay + kDecoderDelay;
    t.bounded = true;
    const std::uint64_t sound = r.recordedFrames * h.samplesPerFrame + kDecoderDelay;
    t.end = h.samplesPerFrame + (sound > r.encoderPadding ? sound - r.encoderPadding : 0);
}

}  // namespace

PlaybackTimeline TimelineOf(const std::uint8_t* bytes, std::uint32_t size) {
    PlaybackTimeline t;
    std::uint32_t at = 0;
    MpegHeader h;
    if (!FirstFrame(bytes, size, at, h)) return t;
    t.hasFrames = true;
    t.version = h.version;
    t.layer = h.layer;
    t.sampleRate = h.sampleRate;
    t.channels = static_cast<std::uint32_t>(h.channels);
    t.samplesPerFrame = h.samplesPerFrame;
    t.primingFrames = PrimingFrames(h);
    // A whole turn of the ring in frames whatever their size; fewer frames
    // turn it too for most frame sizes, but streams were seen whose rounding
    // differed after a restart half a turn in.
    t.filterCycleFrames = kSynthesisRing;
    if (static_cast<std::uint64_t>(at) + h.frameBytes <= size) ReadInfoFrame(bytes + at, h, t);
    return t;
}

std::uint32_t PaddingForFrames(const PlaybackTimeline& t, std::uint64_t frames) {
    if (!t.bounded) return t.info.encoderPadding;
    // The decoded sample frames, the info frame's included, as t counts them.
    const std::uint64_t decoded = t.samplesPerFrame * (frames + 1);
    const std::uint64_t end = std::min(t.end, decoded);
    // Where ReadInfoFrame's end lies for a padding, solved for the padding.
    const std::uint64_t sound = frames * t.samplesPerFrame + kDecoderDelay;
    const std::uint64_t heard = end > t.samplesPerFrame ? end - t.samplesPerFrame : 0;
    return static_cast<std::uint32_t>(sound > heard ? sound - heard : 0);
}

KelResult ReadPlaybackTimeline(HostStream* data, PlaybackTimeline& out) {
    out = PlaybackTimeline{};
    KelResult r = data->SetPosition(0);
    if (r != kResOk) return r;
    std::vector<std::uint8_t> probe(kProbeBytes);
    std::uint32_t got = 0;
    while (got < kProbeBytes) {
        std::uint32_t n = 0;
        r = data->Read(probe.data() + got, kProbeBytes - got, &n);
        if (n > kProbeBytes - got) n = kProbeBytes - got;
        got += n;
        if (r == kResEndOfData || (r == kResOk && n == 0)) break;
        if (r != kResOk) return r;
    }
    out = TimelineOf(probe.data(), got);
    return kResOk;
}

}  // namespace hostkit
