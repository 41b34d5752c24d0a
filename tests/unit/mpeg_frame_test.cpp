// Frame location on small built byte sequences.
#include "module/bitstream/mpeg_frame.h"

#include <gtest/gtest.h>

#include <vector>

#include "kel/ref.h"
#include "tests/support/fake_streams.h"

namespace {

using hostkit::MemoryStream;
using Bytes = std::vector<std::uint8_t>;

class MpegFrameTest : public qrbtest::StreamTest {};

// The four header bytes of a frame. versionBits: 3 MPEG-1, 2 MPEG-2,
// 0 MPEG-2.5, 1 reserved; layerBits: 3 Layer I ... 1 Layer III, 0 reserved.
struct HeaderFields {
    // The defaults make a valid header, FF FB 90 44, so a test needs to set only the fields it is
    // about.
    int versionBits = 3;
    int layerBits = 1;
    // The bit is inverted: 1 means that no CRC follows, 0 that one does.
    int protection = 1;
    int bitrateIndex = 9;
    int rateIndex = 0;
    int padding = 0;
    int mode = 1;
};

// The 0xFF and the top three bits of the second byte form the sync. Fields are shifted into place
// without masking, so a value too wide for its field would spill into its neighbour. With the
// defaults the second byte is E0 + 18 + 02 + 01 = FB.
Bytes Header(const HeaderFields& f) {
    return {0xFF, static_cast<std::uint8_t>(0xE0 | (f.versionBits << 3) | (f.layerBits << 1) | f.protection),
            static_cast<std::uint8_t>((f.bitrateIndex << 4) | (f.rateIndex << 2) | (f.padding << 1)),
            static_cast<std::uint8_t>((f.mode << 6) | 0x04)};
}

// Appends a frame of `length` bytes: the header, then zeros.
void AddFrame(Bytes& out, const Bytes& header, std::size_t length) {
    // The length counts the header and must not be smaller than it, or the resize would cut the
    // header off again. The zeros hold no sync, so nothing inside a frame can be taken for a
    // header.
    out.insert(out.end(), header.begin(), header.end());
    out.resize(out.size() + length - header.size(), 0);
}

// Overwrites in place and grows the data with zeros only when needed, so headers can be laid at
// chosen offsets, overlapping ones included.
void PutAt(Bytes& out, std::size_t at, const Bytes& bytes) {
    if (out.size() < at + bytes.size()) out.resize(at + bytes.size(), 0);
    for (std::size_t i = 0; i < bytes.size(); ++i) out[at + i] = bytes[i];
}

const Bytes kL3Frame128k = {0xFF, 0xFB, 0x90, 0x64};  // MPEG-1 Layer III, 128 kbit/s, 44.1 kHz, joint stereo
// 128 kbit/s is 16000 bytes a second; times 1152 / 44100 seconds that is 417.96, cut to 417.
constexpr std::size_t kL3Frame128kBytes = 417;

// after is the reader's bit position once the search is over, on success and on failure alike.
struct Located {
    KelResult result;
    MpegFrameHeader header;
    std::int32_t after;
};

// start counts bits, not bytes. The reader works on the stream that s owns, so s is declared first
// and destroyed last. The result starts zeroed, which lets a test print header fields even after a
// failed search.
Located Locate(const Bytes& bytes, std::int32_t start = 0) {
    auto s = KelRef<MemoryStream>::Adopt(new MemoryStream(bytes));
    CQrbBitReader r(s.get());
    if (start != 0) r.SeekBit(start);
    Located out{};
    out.result = LocateFrame(r, out.header);
    out.after = r.bitPosition();
    return out;
}

TEST_F(MpegFrameTest, FindsAFrameConfirmedByItsSuccessor) {
    Bytes data;
    AddFrame(data, kL3Frame128k, kL3Frame128kBytes);
    AddFrame(data, kL3Frame128k, kL3Frame128kBytes);
    const Located l = Locate(data);
    ASSERT_EQ(l.result, kResOk);
    EXPECT_EQ(l.header.frameStartBit, 0u);
    // 8 × 417 bits.
    EXPECT_EQ(l.header.nextFrameBit, 3336);
    EXPECT_EQ(l.header.samplesPerFrame, 1152u);
    EXPECT_EQ(l.header.channelMode, 1u);
    EXPECT_EQ(l.header.mpegVersion, kMpegVersion1);
    EXPECT_EQ(l.header.layer, 3);
    EXPECT_EQ(l.header.bitrateKbps, 128);
    EXPECT_DOUBLE_EQ(l.header.sampleRateKhz, 44.1);
    EXPECT_EQ(l.header.hasCrc, 0);
    // The reader stands right behind the four header bytes, although the search also looked at the
    // successor 417 bytes on.
    EXPECT_EQ(l.after, 32);
}

TEST_F(MpegFrameTest, StoresTheHeaderFieldsInStreamOrder) {
    // MPEG-2 Layer III with CRC, 40 kbit/s, 16 kHz, padded, private bit,
    // single channel, mode extension 2, original, emphasis 3: 180 slots + 1.
    const Bytes header = {0xFF, 0xF2, 0x5B, 0xE7};
    // 40 kbit/s is 5000 bytes a second, times 576 / 16000 seconds gives 180, and the padding slot
    // makes 181. The third header byte, 5B, reads as bit-rate index 0101, rate index 10, padding 1
    // and private bit 1.
    const std::size_t length = 181;
    Bytes pair;
    AddFrame(pair, header, length);
    // Two bytes of a successor are enough to confirm the frame; its other header fields are not
    // needed.
    pair.push_back(0xFF);
    pair.push_back(0xF2);
    const Located p = Locate(pair);
    ASSERT_EQ(p.result, kResOk);
    EXPECT_EQ(p.header.versionHighBit, 1);
    EXPECT_EQ(p.header.mpegVersion, kMpegVersion2);
    EXPECT_EQ(p.header.layer, 3);
    EXPECT_EQ(p.header.hasCrc, 1);
    EXPECT_EQ(p.header.bitrateIndex, 5u);
    EXPECT_EQ(p.header.sampleRateIndex, 2u);
    EXPECT_EQ(p.header.paddingBit, 1);
    EXPECT_EQ(p.header.privateBit, 1);
    EXPECT_EQ(p.header.channelMode, 3u);
    EXPECT_EQ(p.header.modeExtension, 2u);
    EXPECT_EQ(p.header.copyrightBit, 0);
    EXPECT_EQ(p.header.originalBit, 1);
    EXPECT_EQ(p.header.emphasis, 3);
    EXPECT_DOUBLE_EQ(p.header.sampleRateKhz, 16.0);
    EXPECT_EQ(p.header.bitrateKbps, 40);
    EXPECT_EQ(p.header.samplesPerFrame, 576u);
    EXPECT_EQ(p.header.nextFrameBit, static_cast<std::int32_t>(8 * length));
}

struct LengthCase {
    const char* name;
    Bytes header;
    std::size_t bytes;
};

TEST_F(MpegFrameTest, FrameLengthsFollowLayerVersionRateAndPadding) {
    const LengthCase cases[] = {
        {"MPEG-1 L3 128k 44.1", {0xFF, 0xFB, 0x90, 0x64}, 417},
        {"MPEG-1 L3 128k 44.1 padded", {0xFF, 0xFB, 0x92, 0x64}, 418},
        {"MPEG-2 L3 64k 22.05", {0xFF, 0xF3, 0x80, 0x64}, 208},
        {"MPEG-2.5 L3 8k 8", {0xFF, 0xE3, 0x18, 0xC4}, 72},
        {"MPEG-1 L1 32k 44.1", {0xFF, 0xFF, 0x10, 0x00}, 32},
        {"MPEG-1 L1 32k 44.1 padded", {0xFF, 0xFF, 0x12, 0x00}, 36},
        {"MPEG-1 L2 384k 48", {0xFF, 0xFD, 0xE4, 0x00}, 1152},
        {"reserved version uses MPEG-1 tables", {0xFF, 0xEB, 0x90, 0x64}, 417},
    };
    for (const LengthCase& c : cases) {
        Bytes data;
        // Two equal frames, because a frame is accepted only if a sync stands at its computed end.
        // A wrong length would land among the zeros.
        AddFrame(data, c.header, c.bytes);
        AddFrame(data, c.header, c.bytes);
        const Located l = Locate(data);
        ASSERT_EQ(l.result, kResOk) << c.name;
        EXPECT_EQ(l.header.nextFrameBit, static_cast<std::int32_t>(8 * c.bytes)) << c.name;
    }
}

// trunc((bit rate / slot bits) × (samples / rate in kHz)) in double precision,
// each step rounded to double on its own, as x87 code might not do within an
// expression.
long long DoubleSlots(std::int32_t kbps, int slotBits, std::uint32_t samples, double rateKhz) {
    // Being volatile, each intermediate is stored as a double, so no extra precision is carried
    // into the next step. The thousands of kbit/s and kHz cancel out: 128 / 8 × (1152 / 44.1) is
    // 417.96, and the cast cuts it to 417.
    volatile double perSlot = static_cast<double>(kbps) / slotBits;
    volatile double duration = static_cast<double>(samples) / rateKhz;
    volatile double slots = perSlot * duration;
    return static_cast<long long>(slots);
}

// The frame lengths the locator uses and the double-precision slot count
// agree with integer arithmetic for every combination of the tables.
TEST_F(MpegFrameTest, SlotArithmeticMatchesIntegerFloorEverywhere) {
    // rates is in Hz and indexed by the rate index; rows and samples are indexed by layer - 1.
    // Column 0 of a row stands for bit-rate index 0, which the loops leave out.
    struct Version {
        int bits;
        int rates[3];
        int rows[3][15];
        int samples[3];
    };
    const Version versions[] = {
        {3, {44100, 48000, 32000},
         {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
          {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
          {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
         {384, 1152, 1152}},
        {2, {22050, 24000, 16000},
         {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
          {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
          {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}},
         {384, 1152, 576}},
        {0, {11025, 12000, 8000},
         {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
          {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
          {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}},
         {384, 1152, 576}},
    };
    // Bits in a slot for Layers I, II and III.
    const int slotBits[3] = {32, 8, 8};
    for (const Version& v : versions) {
        for (int layer = 1; layer <= 3; ++layer) {
            // Indices 0 and 15 are left out because the locator refuses them, as
            // ReservedAndFreeFormatHeadersAreSkipped checks.
            for (int index = 1; index <= 14; ++index) {
                for (int rate = 0; rate < 3; ++rate) {
                    for (int padding = 0; padding < 2; ++padding) {
                        HeaderFields f;
                        f.versionBits = v.bits;
                        f.layerBits = 4 - layer;
                        f.bitrateIndex = index;
                        f.rateIndex = rate;
                        f.padding = padding;
                        // Multiplies everything before the one division, so the floor is exact:
                        // 1152 × 128 × 1000 / (8 × 44100) = 147456000 / 352800, cut to 417.
                        const long long slots = static_cast<long long>(v.samples[layer - 1]) * v.rows[layer - 1][index] *
                                                1000 / (static_cast<long long>(slotBits[layer - 1]) * v.rates[rate]);
                        const std::size_t length = static_cast<std::size_t>((slots + padding) * slotBits[layer - 1] / 8);
                        Bytes data;
                        AddFrame(data, Header(f), length);
                        AddFrame(data, Header(f), length);
                        const Located l = Locate(data);
                        // An ASSERT, so the first bad one of the 756 combinations ends the test
                        // instead of flooding the output.
                        ASSERT_EQ(l.result, kResOk) << v.bits << " " << layer << " " << index << " " << rate;
                        ASSERT_EQ(l.header.nextFrameBit, static_cast<std::int32_t>(8 * length))
                            << "version bits " << v.bits << " layer " << layer << " index " << index << " rate " << rate;
                        // The double-precision form of the length gives the same, each step rounded on its own.
                        ASSERT_EQ(DoubleSlots(l.header.bitrateKbps, slotBits[layer - 1], l.header.samplesPerFrame,
                                              l.header.sampleRateKhz),
                                  slots)
                            << "version bits " << v.bits << " layer " << layer << " index " << index << " rate " << rate;
                    }
                }
            }
        }
    }
}

TEST_F(MpegFrameTest, TheLastFrameIsNeverReturned) {
    // Entry at bit 3 lies inside a byte, so it shows that a failed search returns to the exact bit
    // and not to a byte boundary.
    for (std::int32_t entry : {0, 3}) {
        Bytes data;
        AddFrame(data, kL3Frame128k, kL3Frame128kBytes);
        const Located l = Locate(data, entry);
        EXPECT_EQ(l.result, kResEndOfData);
        EXPECT_EQ(l.after, entry) << "back at the entry position";
    }
}

TEST_F(MpegFrameTest, EmptyDataAndDataWithoutSyncYieldEndOfData) {
    EXPECT_EQ(Locate(Bytes{}).result, kResEndOfData);
    // The bits of 0x55 alternate, so no run of ones long enough for a sync occurs at any bit
    // offset.
    const Located l = Locate(Bytes(5000, 0x55));
    EXPECT_EQ(l.result, kResEndOfData);
    EXPECT_EQ(l.after, 0);
}

TEST_F(MpegFrameTest, ReservedAndFreeFormatHeadersAreSkipped) {
    // Each lambda is called on the spot and spoils one field of a header that is otherwise valid,
    // so that field alone causes the refusal.
    const struct {
        const char* name;
        HeaderFields fields;
    } cases[] = {
        {"free format", [] { HeaderFields f; f.bitrateIndex = 0; return f; }()},
        {"bit-rate index 15", [] { HeaderFields f; f.bitrateIndex = 15; return f; }()},
        {"sampling-rate index 3", [] { HeaderFields f; f.rateIndex = 3; return f; }()},
        {"layer bits 00", [] { HeaderFields f; f.layerBits = 0; return f; }()},
    };
    for (const auto& c : cases) {
        // The bad header, then a valid pair from byte 4: the search goes on after the bad header.
        Bytes data = Header(c.fields);
        AddFrame(data, kL3Frame128k, kL3Frame128kBytes);
        AddFrame(data, kL3Frame128k, kL3Frame128kBytes);
        const Located l = Locate(data);
        ASSERT_EQ(l.result, kResOk) << c.name;
        EXPECT_EQ(l.header.frameStartBit, 32u) << c.name;
    }
}

TEST_F(MpegFrameTest, ARejectedHeaderIsNotSearchedAgainFromItsSecondByte) {
    // A sync at byte 0 with bit-rate index 15; bytes 2 and 3 hold a sync and
    // a valid pair would start there, but the search resumes at byte 4.
    Bytes data = {0xFF, 0xE3, 0xFF, 0xFB};
    // The first two bytes repeat what is there already; 90 and 64 follow. The header at byte 0
    // therefore reads FF E3 FF FB, and its third byte holds the index 15.
    PutAt(data, 2, kL3Frame128k);
    PutAt(data, 2 + kL3Frame128kBytes, kL3Frame128k);
    // Zeros from byte 836 on leave the header at 419 without a successor, so the search cannot
    // settle on that one either.
    PutAt(data, 2 + 2 * kL3Frame128kBytes, Bytes(kL3Frame128kBytes, 0));
    const Located l = Locate(data);
    EXPECT_EQ(l.result, kResEndOfData) << "found a frame at byte " << l.header.frameStartBit / 8;
}

// A false sync whose computed successor lacks a sync is skipped, and the
// search resumes after the point that was checked.
TEST_F(MpegFrameTest, AFalseSyncResumesTheSearchAfterTheCheckedPoint) {
    // 3000 bytes keep the checked places 417 and 854 inside the data, so the false syncs fail on
    // the zeros found there and not on the end of the data.
    Bytes data(3000, 0);
    PutAt(data, 0, kL3Frame128k);  // false: nothing at 417
    PutAt(data, 20, kL3Frame128k);  // a valid pair at 20 and 437 lies in the skipped span ...
    PutAt(data, 20 + kL3Frame128kBytes, kL3Frame128k);  // ... and 437 itself is a false sync (nothing at 854)
    PutAt(data, 1000, kL3Frame128k);
    PutAt(data, 1000 + kL3Frame128kBytes, kL3Frame128k);
    const Located l = Locate(data);
    ASSERT_EQ(l.result, kResOk);
    // A search that went on right after the first header would return the pair at byte 20 instead.
    EXPECT_EQ(l.header.frameStartBit, 8u * 1000);
}

TEST_F(MpegFrameTest, WalkingByNextFrameBitVisitsEveryFrameButTheLast) {
    Bytes data;
    // The second frame is padded, so the steps are 417, 418 and 417 bytes.
    const std::size_t starts[] = {0, 417, 835, 1252};
    AddFrame(data, kL3Frame128k, kL3Frame128kBytes);
    AddFrame(data, {0xFF, 0xFB, 0x92, 0x64}, kL3Frame128kBytes + 1);
    AddFrame(data, kL3Frame128k, kL3Frame128kBytes);
    AddFrame(data, kL3Frame128k, kL3Frame128kBytes);
    auto s = KelRef<MemoryStream>::Adopt(new MemoryStream(data));
    CQrbBitReader r(s.get());
    MpegFrameHeader h{};
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(LocateFrame(r, h), kResOk) << i;
        EXPECT_EQ(h.frameStartBit, 8 * starts[i]);
        EXPECT_EQ(h.nextFrameBit, static_cast<std::int32_t>(8 * starts[i + 1]));
        // LocateFrame leaves the reader behind the header it found, so the caller has to move to
        // the next frame itself.
        ASSERT_TRUE(r.SeekBit(h.nextFrameBit));
    }
    // The fourth frame has no successor to confirm it, and the reader stays at its start.
    EXPECT_EQ(LocateFrame(r, h), kResEndOfData);
    EXPECT_EQ(r.bitPosition(), static_cast<std::int32_t>(8 * starts[3]));
}

TEST_F(MpegFrameTest, TruncatedHeaderAtTheEndYieldsEndOfData) {
    Bytes data;
    AddFrame(data, kL3Frame128k, kL3Frame128kBytes);
    // Two bytes hold a sync but not a whole header: enough to confirm the frame before them, too
    // little to be located as a frame.
    data.push_back(0xFF);
    data.push_back(0xFB);
    const Located l = Locate(data);
    ASSERT_EQ(l.result, kResOk) << "the successor's sync is enough";
    const Located last = Locate(data, 8 * kL3Frame128kBytes);
    EXPECT_EQ(last.result, kResEndOfData);
    EXPECT_EQ(last.after, static_cast<std::int32_t>(8 * kL3Frame128kBytes));
}

// 256 bytes further on lies byte 2^28, which is bit 2^31, one more than a signed 32-bit position
// can hold. A frame of 417 bytes starting here ends 161 bytes beyond that point.
constexpr std::uint32_t kNearTop = 0x0FFFFF00u;  // 256 bytes below the last addressable byte

// Computes each byte from its index, so a stream of this size needs no storage.
std::uint8_t FrameNearTheTop(std::uint32_t i) {
    // A 128 kbit/s header 417-byte pattern repeating from kNearTop on: the
    // successor of the first lies past 2^31 bits.
    if (i < kNearTop) return 0;
    const std::uint32_t k = (i - kNearTop) % kL3Frame128kBytes;
    return k < 4 ? kL3Frame128k[k] : 0;
}

TEST_F(MpegFrameTest, AFrameWhoseSuccessorLiesPastTheSignedLimitIsNotReturned) {
    auto s = KelRef<qrbtest::HugeStream>::Adopt(new qrbtest::HugeStream(FrameNearTheTop));
    CQrbBitReader r(s.get());
    // Starting 16 bytes before the frame spares the search the zeros in front of it, and 8 ×
    // (kNearTop - 16) still fits into a signed 32-bit value.
    const std::int32_t entry = static_cast<std::int32_t>(8 * (kNearTop - 16));
    ASSERT_TRUE(r.SeekBit(entry));
    MpegFrameHeader h{};
    // The outcome is the same as for a last frame: end of data, with the reader back where it
    // entered.
    EXPECT_EQ(LocateFrame(r, h), kResEndOfData);
    EXPECT_EQ(r.bitPosition(), entry);
}

}  // namespace
