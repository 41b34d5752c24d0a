#include "frame_walk_stretch.h"

#include <algorithm>
#include <vector>

#include "hostkit/core/memory_stream.h"
#include "hostkit/mpeg/layer3_side_info.h"
#include "hostkit/mpeg/mpeg_header.h"
#include "module/bitstream/bit_reader.h"
#include "module/bitstream/mpeg_frame_walk.h"
#include "module/format/qrb_layout.h"

namespace qrbtool {

namespace {

constexpr std::uint32_t kBitsPerByte = 8;
constexpr std::uint32_t kWordBytes = 4;
constexpr std::int32_t kLayer3 = 3;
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

// Whether the Layer III frame of h (size bytes) has side information that
// breaks a rule every valid stream keeps, read on from just past its header,
// where the locator leaves the reader; the walk seeks on to the next frame
// after. Held against a full reservoir: main_data_begin never reaches past
// one, and before it fills (at the data's start) a stream cut from a longer
// one reaches back past its first frame, which is no damage.
bool BreaksSideInfoRule(CQrbBitReader& reader, const MpegFrameHeader& h, std::uint32_t size) {
    if (h.layer != kLayer3) return false;
    hostkit::MpegHeader m;
    m.version = h.mpegVersion == kMpegVersion1 ? 1 : h.mpegVersion == kMpegVersion2 ? 2 : 25;
    m.layer = kLayer3;
    m.crc = h.hasCrc != 0;
    m.channels = h.channelMode == kChannelModeSingle ? 1 : 2;
    m.frameBytes = size;
    m.sideInfoBytes = hostkit::Layer3SideInfoBytes(m.version, m.channels);
    // The header's place is left as it is: the side information is read from after it.
    std::uint8_t bytes[hostkit::kMpegHeaderBytes + hostkit::kMpegCrcBytes + hostkit::kLayer3MaxSideInfoBytes] = {};
    const std::uint32_t count = (m.crc ? hostkit::kMpegCrcBytes : 0) + m.sideInfoBytes;
    if (size < hostkit::kMpegHeaderBytes + count) return false;
    std::uint8_t* at = bytes + hostkit::kMpegHeaderBytes;
    std::uint32_t left = count;
    for (; left >= kWordBytes; left -= kWordBytes, at += kWordBytes) {
        const std::uint32_t word = reader.ReadBits(kWordBytes * kBitsPerByte);
        for (std::uint32_t i = 0; i < kWordBytes; ++i)
            at[i] = static_cast<std::uint8_t>(word >> ((kWordBytes - 1 - i) * kBitsPerByte));
    }
    for (; left > 0; --left) *at++ = static_cast<std::uint8_t>(reader.ReadBits(kBitsPerByte));
    hostkit::Layer3SideInfo side;
    return hostkit::ReadLayer3SideInfo(bytes, hostkit::kMpegHeaderBytes + count, m, side) &&
           hostkit::CheckLayer3SideInfo(side, m, hostkit::Layer3ReservoirReach(m)) != hostkit::SideInfoFault::kNone;
}

}  // namespace

void Walk(HostStream* stream, WalkStretch& s) {
    if (stream->SetPosition(0) != kResOk) return;
    CQrbBitReader reader(stream);
    if (!reader.SeekBit(static_cast<std::int32_t>(s.start * kBitsPerByte))) return;
    s.ok = true;
    MpegFrameHeader header{};
    WalkMpegFrames(reader, header, [stream, &s, &reader](const MpegFrameHeader& h) {
        const std::uint32_t offset = h.frameStartBit / kBitsPerByte;
        if (!s.firstFound) {
            s.firstFound = true;
            s.firstFrame = offset;
        }
        if (offset > s.tally.end()) CountFramesBeforeJunk(stream, s.tally, offset);
        if (offset >= s.limit) {
            s.handedOver = true;
            s.handoverFrame = offset;
            return false;
        }
        const std::uint32_t next = static_cast<std::uint32_t>(h.nextFrameBit) / kBitsPerByte;
        s.tally.add(h, offset, next - offset, BreaksSideInfoRule(reader, h, next - offset));
        return true;
    });
}

FrameWalk StartWalk(std::uint64_t dataSize) {
    FrameWalk w;
    w.dataSize = dataSize;
    // The last whole byte a signed 32-bit bit position reaches.
    const std::uint64_t reach = static_cast<std::uint64_t>(CQrbBitReader::kMaxBitPosition) / kBitsPerByte;
    w.beyondReach = dataSize > reach;
    w.examinedBytes = std::min(dataSize, reach);
    return w;
}

HostStream* ExaminedStream(HostStream* dataStream, std::uint32_t examined, KelRef<hostkit::RegionStream>& region) {
    std::uint32_t end = 0;
    if (dataStream->GetEnd(&end) == kResOk && end == examined) return dataStream;
    region.adopt(new hostkit::RegionStream(dataStream, 0, examined));
    return region.get();
}

void FinishWalk(FrameWalk& w, FrameTally& tally, HostStream* walked) {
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
    CountFramesBeforeJunk(walked, tally, examined);
    tally.finish(w);
    if (w.frames == 0) w.leadingBytes = w.lastFrameCut ? w.cutFrameOffset : w.examinedBytes;
    w.trailingBytes = w.frames > 0 ? w.examinedBytes - tally.end() : 0;
    NoteAverageBitRate(w);
}

void NoteAverageBitRate(FrameWalk& w) {
    w.averageBitRateKbps =
        w.durationSeconds > 0.0 ? static_cast<double>(w.frameBytes) * kBitsPerByte / w.durationSeconds / kBitsPerKilobit
                                : 0.0;
}

}  // namespace qrbtool
