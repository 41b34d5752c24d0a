#include "playback_timeline.h"

#include <vector>

#include "mpeg_header.h"

namespace hostkit {

namespace {

// Enough of the data's start for junk before the first frame and the largest frame.
constexpr std::uint32_t kProbeBytes = 16384;
// libmpg123's decoder delay, which its gapless decoding adds to the encoder's.
constexpr std::uint64_t kDecoderDelay = 529;
// The farthest the bit reservoir reaches back, in main-data bytes.
constexpr std::uint32_t kReservoirMpeg1 = 511;
constexpr std::uint32_t kReservoirLowRates = 255;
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

// Where libmpg123 looks for the tag: after the side information, counted
// from the byte after the header.
constexpr std::uint32_t kTagOffset[2][2] = {{17, 9}, {32, 17}};  // [MPEG-1][single channel]
constexpr std::uint32_t kTagBytes = 4;
constexpr std::uint32_t kFlagsBytes = 4;
constexpr std::uint32_t kFlagFrames = 0x1;
constexpr std::uint32_t kFlagBytes = 0x2;
constexpr std::uint32_t kFlagToc = 0x4;
constexpr std::uint32_t kFlagQuality = 0x8;
constexpr std::uint32_t kWordBytes = 4;
constexpr std::uint32_t kTocBytes = 100;
constexpr std::uint32_t kEncoderInfoBytes = 24;
constexpr std::uint32_t kDelayAt = 21;

std::uint32_t Be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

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
    const std::uint32_t reach = h.version == 1 ? kReservoirMpeg1 : kReservoirLowRates;
    return (reach + mainData - 1) / mainData + kOverlapFrames;
}

// The info frame as libmpg123 reads it: an "Info" or "Xing" tag after zeroed
// side information, its frame count, and the encoder's delay and padding
// when encoder information follows.
void ReadInfoFrame(const std::uint8_t* frame, const MpegHeader& h, PlaybackTimeline& t) {
    const std::uint8_t* body = frame + kMpegHeaderBytes;
    const std::uint32_t bodyBytes = h.frameBytes - kMpegHeaderBytes;
    std::uint32_t at = kTagOffset[h.version == 1 ? 1 : 0][h.channels == 1 ? 1 : 0];
    if (h.layer != 3 || bodyBytes < at + kTagBytes + kFlagsBytes) return;
    for (std::uint32_t i = 2; i < at; ++i)
        if (body[i] != 0) return;
    const bool info = body[at] == 'I' && body[at + 1] == 'n' && body[at + 2] == 'f' && body[at + 3] == 'o';
    const bool xing = body[at] == 'X' && body[at + 1] == 'i' && body[at + 2] == 'n' && body[at + 3] == 'g';
    if (!info && !xing) return;
    t.infoFrame = true;
    t.infoFrameBitRateKbps = h.bitRateKbps;
    t.decoderStart = h.samplesPerFrame;
    t.leadIn = h.samplesPerFrame;
    at += kTagBytes;
    const std::uint32_t flags = Be32(body + at);
    at += kFlagsBytes;
    const auto left = [&](std::uint32_t n) { return bodyBytes >= at + n; };
    std::uint64_t frames = 0;
    std::uint64_t delay = 0;
    std::uint64_t padding = 0;
    if ((flags & kFlagFrames) != 0) {
        if (!left(kWordBytes)) return;
        frames = Be32(body + at);
        at += kWordBytes;
        t.recordsFrames = true;
        t.recordedFrames = frames;
    }
    const auto gapless = [&] {
        if (frames == 0) return;
        t.leadIn = h.samplesPerFrame + delay + kDecoderDelay;
        t.bounded = true;
        const std::uint64_t sound = frames * h.samplesPerFrame + kDecoderDelay;
        t.end = h.samplesPerFrame + (sound > padding ? sound - padding : 0);
    };
    gapless();
    if ((flags & kFlagBytes) != 0) {
        if (!left(kWordBytes)) return;
        at += kWordBytes;
    }
    if ((flags & kFlagToc) != 0) {
        if (!left(kTocBytes)) return;
        at += kTocBytes;
    }
    if ((flags & kFlagQuality) != 0) {
        if (!left(kWordBytes)) return;
        at += kWordBytes;
    }
    if (!left(kEncoderInfoBytes) || body[at] == 0) return;
    const std::uint8_t* d = body + at + kDelayAt;
    delay = (std::uint32_t{d[0]} << 4) | (d[1] >> 4);
    padding = ((std::uint32_t{d[1]} << 8) | d[2]) & 0xFFFu;
    t.recordsDelay = true;
    t.encoderDelay = static_cast<std::uint32_t>(delay);
    t.encoderPadding = static_cast<std::uint32_t>(padding);
    gapless();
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
