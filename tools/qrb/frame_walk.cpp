#include "frame_walk.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "hostkit/core/memory_stream.h"
#include "hostkit/core/region_stream.h"
#include "hostkit/core/side_by_side.h"
#include "kel/ref.h"
#include "module/bitstream/bit_reader.h"
#include "module/bitstream/mpeg_frame.h"
#include "module/format/qrb_layout.h"

namespace qrbtool {

namespace {

constexpr std::uint32_t kBitsPerByte = 8;
constexpr double kBitsPerKilobit = 1000.0;
// Longest MPEG audio frame (MPEG-2.5 Layer II at 160 kbit/s and 8 kHz) with
// room to spare: what the check of the last frame reads.
constexpr std::uint32_t kLastFrameProbeBytes = 4096;
// Bytes of sync bits after the data in that check: a frame whose successor
// would begin past the data is confirmed by them, so its own header is
// parsed and measured by the module's locator. Eleven 1-bits followed by the
// bit-rate index 15 never make a frame of their own.
constexpr std::uint32_t kSyncTailBytes = 4096;
constexpr std::uint8_t kSyncTailByte = 0xFF;
constexpr std::int32_t kMixedVersion = -2;
constexpr std::int32_t kNoVersion = -1;
// The side-by-side walk: at most this many parts, each of at least this many
// bytes, so that a part's work outweighs starting a thread for it.
constexpr unsigned kMaxWalkParts = 8;
constexpr std::uint64_t kMinWalkPartBytes = std::uint64_t{4} * 1024 * 1024;

const char* VersionName(std::int32_t mpegVersion) {
    switch (mpegVersion) {
        case kMpegVersion1: return "MPEG-1";
        case kMpegVersion2: return "MPEG-2";
        case kMpegVersion25: return "MPEG-2.5";
        case kMixedVersion: return "mixed";
        default: return "unknown";
    }
}

// Running summary of whole frames, in the order the walk meets them. Two
// summaries of adjoining stretches append to one; the duration is worked
// out from whole sample counts, so it does not depend on how the frames
// were split.
class FrameTally {
public:
    explicit FrameTally(const FrameCallback* each = nullptr) : each_(each) {}

    void add(const MpegFrameHeader& h, std::uint32_t offset, std::uint32_t size) {
        const std::int32_t rate = static_cast<std::int32_t>(MpegSampleRateHz(h));
        const std::int32_t channels = h.channelMode == kChannelModeSingle ? 1 : 2;
        if (frames_ == 0) {
            firstOffset_ = offset;
            version_ = h.mpegVersion;
            layer_ = h.layer;
            sampleRate_ = rate;
            channels_ = channels;
            minKbps_ = maxKbps_ = h.bitrateKbps;
            firstBytes_ = size;
        } else {
            if (offset > end_) ++gaps_;
            mixIn(h.mpegVersion, h.layer, rate, channels, h.bitrateKbps, h.bitrateKbps);
            mixInLater(h.bitrateKbps, h.bitrateKbps);
        }
        ++frames_;
        frameBytes_ += size;
        samplesPerChannel_ += h.samplesPerFrame;
        samples_[h.mpegVersion][h.sampleRateIndex] += h.samplesPerFrame;
        rates_[h.mpegVersion][h.sampleRateIndex] = rate;
        end_ = static_cast<std::uint64_t>(offset) + size;
        if (each_ != nullptr && *each_) (*each_)(FrameInfo{offset, size});
    }

    // Appends the summary of the frames that follow this one's.
    void append(const FrameTally& next) {
        if (next.frames_ == 0) return;
        if (frames_ == 0) {
            const FrameCallback* each = each_;
            *this = next;
            each_ = each;
            return;
        }
        if (next.firstOffset_ > end_) ++gaps_;
        gaps_ += next.gaps_;
        mixIn(next.version_, next.layer_, next.sampleRate_, next.channels_, next.minKbps_, next.maxKbps_);
        mixInLater(next.minKbps_, next.maxKbps_);
        frames_ += next.frames_;
        frameBytes_ += next.frameBytes_;
        samplesPerChannel_ += next.samplesPerChannel_;
        for (int v = 0; v < kMpegVersions; ++v)
            for (int r = 0; r < kMpegSampleRateIndexes; ++r) {
                samples_[v][r] += next.samples_[v][r];
                if (next.rates_[v][r] != 0) rates_[v][r] = next.rates_[v][r];
            }
        end_ = next.end_;
    }

    void finish(FrameWalk& w) const {
        w.frames = frames_;
        w.frameBytes = frameBytes_;
        w.gaps = gaps_;
        w.samplesPerChannel = samplesPerChannel_;
        if (frames_ == 0) return;
        w.firstOffset = firstOffset_;
        w.leadingBytes = firstOffset_;
        w.version = VersionName(version_);
        w.layer = layer_;
        w.sampleRate = sampleRate_;
        w.channels = channels_;
        w.minBitRateKbps = minKbps_;
        w.maxBitRateKbps = maxKbps_;
        w.firstFrameBytes = firstBytes_;
        w.laterMinBitRateKbps = laterMinKbps_;
        w.laterMaxBitRateKbps = laterMaxKbps_;
        w.durationSeconds = 0.0;
        for (int v = 0; v < kMpegVersions; ++v)
            for (int r = 0; r < kMpegSampleRateIndexes; ++r)
                if (rates_[v][r] > 0) w.durationSeconds += static_cast<double>(samples_[v][r]) / rates_[v][r];
    }

    std::uint64_t end() const { return end_; }
    std::uint64_t frames() const { return frames_; }

private:
    void mixIn(std::int32_t version, std::int32_t layer, std::int32_t rate, std::int32_t channels, std::int32_t minKbps,
               std::int32_t maxKbps) {
        if (version_ != version) version_ = kMixedVersion;
        if (layer_ != layer) layer_ = 0;
        if (sampleRate_ != rate) sampleRate_ = 0;
        if (channels_ != channels) channels_ = 0;
        minKbps_ = std::min(minKbps_, minKbps);
        maxKbps_ = std::max(maxKbps_, maxKbps);
    }
    // The range of the frames after the first.
    void mixInLater(std::int32_t minKbps, std::int32_t maxKbps) {
        laterMinKbps_ = laterMinKbps_ == 0 ? minKbps : std::min(laterMinKbps_, minKbps);
        laterMaxKbps_ = std::max(laterMaxKbps_, maxKbps);
    }

    const FrameCallback* each_;
    std::uint64_t frames_ = 0;
    std::uint32_t firstOffset_ = 0;
    std::uint64_t frameBytes_ = 0;
    std::uint64_t gaps_ = 0;
    std::uint64_t end_ = 0;
    std::int32_t version_ = kNoVersion;
    std::int32_t layer_ = 0;
    std::int32_t sampleRate_ = 0;
    std::int32_t channels_ = 0;
    std::int32_t minKbps_ = 0;
    std::int32_t maxKbps_ = 0;
    std::uint32_t firstBytes_ = 0;
    std::int32_t laterMinKbps_ = 0;
    std::int32_t laterMaxKbps_ = 0;
    std::uint64_t samplesPerChannel_ = 0;
    std::uint64_t samples_[kMpegVersions][kMpegSampleRateIndexes] = {};
    std::int32_t rates_[kMpegVersions][kMpegSampleRateIndexes] = {};
};

// One stretch of the walk: from `start`, frame after frame, until a frame
// is located at or past `limit`. That frame is not counted; it is where the
// walk hands over.
struct WalkStretch {
    std::uint32_t start = 0;
    std::uint64_t limit = 0;
    explicit WalkStretch(const FrameCallback* each = nullptr) : tally(each) {}
    FrameTally tally;
    bool framesBeforeJunk = false;  // counts them too (CountFramesBeforeJunk)
    bool ok = false;             // the stream could be positioned
    bool firstFound = false;     // the first frame located from start
    std::uint32_t firstFrame = 0;
    bool handedOver = false;     // a frame was located at or past limit
    std::uint32_t handoverFrame = 0;
};

// The frame at `at`, which the walk could not confirm because nothing
// follows it: true with its header when a valid header stands there.
bool MeasureLastFrame(HostStream* data, std::uint32_t at, std::uint32_t held, MpegFrameHeader& header,
                      std::uint32_t& size) {
    std::vector<std::uint8_t> bytes(held);
    if (data->SetPosition(at) != kResOk) return false;
    std::uint32_t got = 0;
    data->Read(bytes.data(), held, &got);
    if (got != held) return false;
    bytes.insert(bytes.end(), kSyncTailBytes, kSyncTailByte);
    auto probe = KelRef<hostkit::MemoryStream>::Adopt(new hostkit::MemoryStream(std::move(bytes)));
    CQrbBitReader reader(probe.get());
    if (LocateFrame(reader, header) != kResOk || header.frameStartBit != 0) return false;
    size = static_cast<std::uint32_t>(header.nextFrameBit) / kBitsPerByte;
    return true;
}

// True with its header and size when a frame header stands at `at` in data
// and its frame ends by `end`, whether or not a frame follows to confirm it.
bool FrameFitsAt(HostStream* data, std::uint32_t at, std::uint64_t end, MpegFrameHeader& header,
                 std::uint32_t& size) {
    // The header alone, with the sync bits straight after it: what follows
    // the frame in the data (bytes that are not frames) must not decide.
    if (end <= at || end - at < kQrbWord32Bytes) return false;
    return MeasureLastFrame(data, at, kQrbWord32Bytes, header, size) && size <= end - at;
}

// Counts the whole frames from where the tally's frames end up to `before`
// that the walk passes by because bytes that are not frames follow them.
// The stream is left at its position, where the bit reader reads on.
void CountFramesBeforeJunk(HostStream* stream, FrameTally& tally, std::uint64_t before) {
    std::uint32_t position = 0;
    if (tally.frames() == 0 || stream->GetPosition(&position) != kResOk) return;
    MpegFrameHeader h{};
    std::uint32_t size = 0;
    for (auto at = static_cast<std::uint32_t>(tally.end()); FrameFitsAt(stream, at, before, h, size); at += size)
        tally.add(h, at, size);
    stream->SetPosition(position);
}

void Walk(HostStream* stream, WalkStretch& s) {
    if (stream->SetPosition(0) != kResOk) return;
    CQrbBitReader reader(stream);
    if (!reader.SeekBit(static_cast<std::int32_t>(s.start * kBitsPerByte))) return;
    s.ok = true;
    MpegFrameHeader h{};
    while (LocateFrame(reader, h) == kResOk) {
        const std::uint32_t offset = h.frameStartBit / kBitsPerByte;
        if (!s.firstFound) {
            s.firstFound = true;
            s.firstFrame = offset;
        }
        if (s.framesBeforeJunk && offset > s.tally.end()) CountFramesBeforeJunk(stream, s.tally, offset);
        if (offset >= s.limit) {
            s.handedOver = true;
            s.handoverFrame = offset;
            return;
        }
        const std::uint32_t next = static_cast<std::uint32_t>(h.nextFrameBit) / kBitsPerByte;
        s.tally.add(h, offset, next - offset);
        if (!reader.SeekBit(h.nextFrameBit)) return;
    }
}

// What a walk needs before it starts: the bytes it may examine.
FrameWalk StartWalk(std::uint64_t dataSize) {
    FrameWalk w;
    w.dataSize = dataSize;
    // The last whole byte a signed 32-bit bit position reaches.
    const std::uint64_t reach = static_cast<std::uint64_t>(CQrbBitReader::kMaxBitPosition) / kBitsPerByte;
    w.beyondReach = dataSize > reach;
    w.examinedBytes = std::min(dataSize, reach);
    return w;
}

// The examined bytes of dataStream: the stream itself when that is all it
// holds, else a region of it (kept in region).
HostStream* ExaminedStream(HostStream* dataStream, std::uint32_t examined, KelRef<hostkit::RegionStream>& region) {
    std::uint32_t end = 0;
    if (dataStream->GetEnd(&end) == kResOk && end == examined) return dataStream;
    region.adopt(new hostkit::RegionStream(dataStream, 0, examined));
    return region.get();
}

// The walk's ending: the frame where it stopped, confirmed by nothing that
// follows it, and the bytes around the frames.
void FinishWalk(FrameWalk& w, FrameTally& tally, HostStream* walked, bool framesBeforeJunk) {
    const auto examined = static_cast<std::uint32_t>(w.examinedBytes);
    const auto at = static_cast<std::uint32_t>(tally.end());
    const std::uint32_t left = examined - at;
    const std::uint32_t held = std::min(left, kLastFrameProbeBytes);
    MpegFrameHeader last{};
    std::uint32_t size = 0;
    if (held >= kQrbWord32Bytes && MeasureLastFrame(walked, at, held, last, size)) {
        if (size <= left) {
            tally.add(last, at, size);
        } else if (!w.beyondReach) {
            w.lastFrameCut = true;
            w.cutFrameOffset = at;
            w.cutFrameSize = size;
            w.cutFrameHeld = left;
        }
    }
    if (framesBeforeJunk) CountFramesBeforeJunk(walked, tally, examined);
    tally.finish(w);
    if (w.frames == 0) w.leadingBytes = w.lastFrameCut ? w.cutFrameOffset : w.examinedBytes;
    w.trailingBytes = w.frames > 0 ? w.examinedBytes - tally.end() : 0;
    if (w.durationSeconds > 0.0)
        w.averageBitRateKbps = static_cast<double>(w.frameBytes) * kBitsPerByte / w.durationSeconds / kBitsPerKilobit;
}

}  // namespace

FrameWalk WalkFrames(HostStream* dataStream, std::uint64_t dataSize, const FrameCallback& each,
                     const WalkOptions& options) {
    FrameWalk w = StartWalk(dataSize);
    if (dataStream == nullptr || w.examinedBytes == 0) return w;
    const auto examined = static_cast<std::uint32_t>(w.examinedBytes);
    KelRef<hostkit::RegionStream> region;
    HostStream* walked = ExaminedStream(dataStream, examined, region);
    WalkStretch all(&each);
    all.limit = examined;
    all.framesBeforeJunk = options.framesBeforeJunk;
    Walk(walked, all);
    if (!all.ok) return w;
    FinishWalk(w, all.tally, walked, options.framesBeforeJunk);
    return w;
}

FrameWalk WalkFramesInParts(const DataStreamOpener& openData, std::uint64_t dataSize, unsigned parts) {
    FrameWalk w = StartWalk(dataSize);
    if (w.examinedBytes == 0) return w;
    const auto examined = static_cast<std::uint32_t>(w.examinedBytes);
    parts = std::max(1u, std::min<unsigned>(parts, examined));
    // A stream per part; as many parts as streams could be opened.
    std::vector<KelRef<HostStream>> opened(parts);
    std::vector<KelRef<hostkit::RegionStream>> regions(parts);
    std::vector<HostStream*> streams;
    for (unsigned k = 0; k < parts; ++k) {
        opened[k] = openData();
        if (!opened[k]) break;
        streams.push_back(ExaminedStream(opened[k].get(), examined, regions[k]));
    }
    if (streams.empty()) return WalkFrames(nullptr, dataSize);
    parts = static_cast<unsigned>(streams.size());
    std::vector<WalkStretch> stretches(parts);
    for (unsigned k = 0; k < parts; ++k) {
        stretches[k].start = static_cast<std::uint32_t>(static_cast<std::uint64_t>(examined) * k / parts);
        stretches[k].limit = static_cast<std::uint64_t>(examined) * (k + 1) / parts;
    }
    // The first part on this thread, the others side by side with it. Room
    // for every part comes first: nothing may throw while threads run.
    std::vector<std::function<void()>> walks;
    walks.reserve(parts);
    for (unsigned k = 0; k < parts; ++k) walks.emplace_back([&streams, &stretches, k] { Walk(streams[k], stretches[k]); });
    hostkit::RunSideBySide(walks);
    for (const WalkStretch& s : stretches)
        if (!s.ok) return WalkFrames(streams[0], dataSize);

    // Join the parts in order. A part whose walk ended hands over to no one:
    // the one-pass walk ends there too.
    FrameTally tally = stretches[0].tally;
    for (unsigned k = 0; k + 1 < parts && stretches[k].handedOver; ++k) {
        const WalkStretch& next = stretches[k + 1];
        if (next.firstFound && next.firstFrame == stretches[k].handoverFrame) {
            tally.append(next.tally);
            continue;
        }
        // The next part began inside a frame, on bytes that looked like one:
        // go on from the frame this part handed over to, in one pass.
        WalkStretch rest;
        rest.start = stretches[k].handoverFrame;
        rest.limit = examined;
        Walk(streams[0], rest);
        tally.append(rest.tally);
        break;
    }
    FinishWalk(w, tally, streams[0], false);
    return w;
}

unsigned FrameWalkParts(std::uint64_t dataSize) {
    const unsigned cores = hostkit::ProcessorCount();
    const std::uint64_t bySize = std::max<std::uint64_t>(1, dataSize / kMinWalkPartBytes);
    return static_cast<unsigned>(std::min<std::uint64_t>({cores, kMaxWalkParts, bySize}));
}

}  // namespace qrbtool
