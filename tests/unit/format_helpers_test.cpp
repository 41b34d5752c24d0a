// The trunc rule, the loop arithmetic, big-endian fields and the layout's
// offsets measured against bytes built independently.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "module/format/big_endian.h"
#include "module/format/qrb_layout.h"
#include "module/format/sound_arithmetic.h"
#include "tests/support/qrb_builder.h"

namespace qrbtest {
namespace {

// One input of TruncLow32 and the 32-bit word it must give; the name labels a failure.
struct TruncCase {
    const char* name;
    double value;
    std::uint32_t expected;
};

// The value is cut toward zero to a signed 64-bit integer and its low word kept: -1.5 becomes -1,
// so 0xFFFFFFFF, and 2^32 + 5.75 leaves 5. Values outside that range, infinities and NaN must give
// 0, since C++ leaves converting them undefined. The rows at 2^63 sit on neighbouring doubles,
// 1024 apart below it. The lowest value is in range, but its low word is 0 anyway, so the row just
// above it, giving 2048, is the one that shows the lower end is converted.
static const TruncCase kTruncCases[] = {
    {"zero", 0.0, 0},
    {"fraction dropped", 20000.999, 20000},
    {"toward zero when negative", -1.5, 0xFFFFFFFFu},
    {"small negative fraction", -0.5, 0},
    {"low 32 bits of a larger value", 4294967296.0 + 5.75, 5},
    {"largest double below 2^63", 0x1p63 - 1024.0, 0xFFFFFC00u},
    {"lowest 64-bit value", -0x1p63, 0},
    {"just above -2^63", -0x1p63 + 2048.0, 2048},
    {"2^63 is outside", 0x1p63, 0},
    {"beyond below", -0x1p63 - 2048.0, 0},
    {"huge", 1e300, 0},
    {"infinite", std::numeric_limits<double>::infinity(), 0},
    {"minus infinite", -std::numeric_limits<double>::infinity(), 0},
    {"not a number", std::numeric_limits<double>::quiet_NaN(), 0},
};

TEST(SoundArithmetic, TruncKeepsLow32BitsOfThe64BitValue) {
    for (const TruncCase& c : kTruncCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TruncLow32(c.value), c.expected);
    }
}

TEST(SoundArithmetic, LoopScalingExample) {
    // 22050 Hz, 80000 data bytes, 441000 frames, 5000 ms, 2-byte frames.
    const double xs = ScaleLoopIntoData(5000, 80000, 22050, 441000);
    // 5000 ms at 22050 Hz is 110250 frames, a quarter of 441000; a quarter of 80000 bytes is
    // 20000, and the scaled value still carries the factor 1000 from the milliseconds.
    EXPECT_EQ(xs, 20000000.0);
    const LoopWords words = LoopWordsFromScaled(xs, 2);
    EXPECT_EQ(words.frames, 20000u);
    EXPECT_EQ(words.bytes, 40000u);
    // No frames: not finite, so 0.
    const LoopWords none = LoopWordsFromScaled(ScaleLoopIntoData(5000, 80000, 22050, 0), 2);
    EXPECT_EQ(none.frames, 0u);
    EXPECT_EQ(none.bytes, 0u);
    // Zero over zero is NaN where the case above is infinite; both must end as 0.
    const LoopWords zeroOverZero = LoopWordsFromScaled(ScaleLoopIntoData(0, 80000, 22050, 0), 2);
    EXPECT_EQ(zeroOverZero.frames, 0u);
}

TEST(SoundArithmetic, TheFactorIsAMultiplication) {
    // Just below 65000: a division by 1000 gives 64.999..., the factor 65.
    const double justBelow = std::nextafter(65000.0, 0.0);
    // Asserted first, to prove that this input really tells a division from a multiplication. The
    // double 0.001 lies slightly above one thousandth, just enough for the product to round up to
    // 65.
    ASSERT_EQ(TruncLow32(justBelow / 1000.0), 64u);
    EXPECT_EQ(LoopWordsFromScaled(justBelow, 1).frames, 65u);
    // bytes comes from its own product, not from frames: half the value gives 32 frames, and 32 *
    // 2 would be 64.
    EXPECT_EQ(LoopWordsFromScaled(justBelow / 2, 2).bytes, 65u);
    EXPECT_EQ(FrameFromMs(1, justBelow), 65u);
    EXPECT_EQ(FrameFromMs(22050, 1000), 22050u);
    // The product 2999990700 is beyond a signed 32-bit integer, so it must not be formed in one;
    // the remaining 0.7 frame is dropped.
    EXPECT_EQ(FrameFromMs(44100, 68027), 2999990u);
}

TEST(BigEndian, LoadsAndStores) {
    const std::uint8_t bytes[] = {0x12, 0x34, 0x56, 0x78};
    EXPECT_EQ(LoadBe32(bytes), 0x12345678u);
    EXPECT_EQ(LoadBe16(bytes + 2), 0x5678u);
    std::uint8_t out[4] = {};
    StoreBe32(out, 0xA1B2C3D4u);
    EXPECT_EQ(out[0], 0xA1);
    EXPECT_EQ(out[3], 0xD4);
    // Overwrites only the first two bytes of the word stored above.
    StoreBe16(out, 0xBEEF);
    EXPECT_EQ(out[0], 0xBE);
    EXPECT_EQ(out[1], 0xEF);
    // The bits are kept and read as two's complement, so the top bit makes the value negative.
    EXPECT_EQ(AsSigned32(0xFFFFFFFEu), -2);
    EXPECT_EQ(AsSigned32(0x80000000u), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(AsSigned32(0x7FFFFFFFu), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(AsSigned16(0x8000), -32768);
    EXPECT_EQ(AsSigned16(0xFFFE), -2);
}

TEST(BigEndian, GuidFieldOrderMatchesTheBuilder) {
    // All sixteen bytes differ, so any swap within or between the fields changes the result.
    const KelGuid guid{0x01234567, 0x89AB, 0xCDEF, {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE}};
    std::vector<std::uint8_t> built;
    PutBeGuid(built, guid);
    std::uint8_t stored[kBeGuidBytes] = {};
    StoreBeGuid(stored, guid);
    EXPECT_EQ(std::vector<std::uint8_t>(stored, stored + kBeGuidBytes), built);
    // The first three fields are stored high byte first, whatever the machine's own order, and the
    // last eight bytes as they stand: 0x01 at 0, 0x89 at 4, 0x10 at 8.
    EXPECT_EQ(built[0], 0x01);
    EXPECT_EQ(built[4], 0x89);
    EXPECT_EQ(built[8], 0x10);
    EXPECT_EQ(LoadBeGuid(built.data()), guid);
}

TEST(QrbLayout, OffsetsMatchBuiltBytes) {
    // The values are markers for finding each field, not a usable header: the length and the
    // anchor count do not match the single entry. Words such as 0x01020304 also show the byte
    // order, which 0x11111111 cannot.
    QrbFileFields fields;
    fields.headerLength = 0x01020304u;
    fields.version = 0x0A0B0C0Du;
    fields.sampleRate = 0x11111111u;
    fields.bitRate = 0x22222222u;
    fields.carriedWord = 0x33333333u;
    fields.frameCount = 0x44444444u;
    fields.loopStartMs = 0x55555555u;
    fields.loopEndMs = 0x66666666u;
    fields.bytesPerSample = 0x7777;
    fields.channels = 0x8888;
    fields.reserved = {1, 2, 3, 4, 5, 6, 7, 8};
    fields.notice = "NOTICE";
    fields.anchorCount = 0x99999999u;
    fields.anchors = {{0xABCDEF01u, "label"}};
    const std::vector<std::uint8_t> file = BuildQrbFile(fields);
    // One entry is built although the count field says 0x99999999. The size must hold before the
    // reads below, which go by offset without a bounds check.
    ASSERT_EQ(file.size(), kQrbHeaderBytes + kQrbAnchorEntryBytes);
    const std::uint8_t* p = file.data();
    EXPECT_EQ(LoadBe32(p + kQrbHeaderLengthOffset), 0x01020304u);
    EXPECT_EQ(LoadBe32(p + kQrbVersionOffset), 0x0A0B0C0Du);
    EXPECT_EQ(LoadBe32(p + kQrbSampleRateOffset), 0x11111111u);
    EXPECT_EQ(LoadBe32(p + kQrbBitRateOffset), 0x22222222u);
    EXPECT_EQ(LoadBe32(p + kQrbCarriedWordOffset), 0x33333333u);
    EXPECT_EQ(LoadBe32(p + kQrbFrameCountOffset), 0x44444444u);
    EXPECT_EQ(LoadBe32(p + kQrbLoopStartMsOffset), 0x55555555u);
    EXPECT_EQ(LoadBe32(p + kQrbLoopEndMsOffset), 0x66666666u);
    EXPECT_EQ(LoadBe16(p + kQrbBytesPerSampleOffset), 0x7777u);
    EXPECT_EQ(LoadBe16(p + kQrbChannelsOffset), 0x8888u);
    EXPECT_EQ(std::memcmp(p + kQrbTagOffset, kQrbTag, kQrbTagBytes), 0);
    // Not set above, so this compares the builder's default id.
    EXPECT_EQ(LoadBeGuid(p + kQrbCodecClassIdOffset), fields.codecClassId);
    EXPECT_EQ(p[kQrbReservedByte0Offset], 1);
    EXPECT_EQ(p[kQrbReservedByte1Offset], 2);
    // The eight reserved bytes are seen as two single bytes, a 16-bit word and a 32-bit word, so 3
    // and 4 join to 0x0304.
    EXPECT_EQ(LoadBe16(p + kQrbReservedWord16Offset), 0x0304u);
    EXPECT_EQ(LoadBe32(p + kQrbReservedWord32Offset), 0x05060708u);
    // The string is read up to its first zero byte, so the text must be followed by one in the
    // field.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p + kQrbNoticeOffset)), "NOTICE");
    EXPECT_EQ(LoadBe32(p + kQrbAnchorCountOffset), 0x99999999u);
    const std::uint8_t* entry = p + kQrbAnchorTableOffset;
    EXPECT_EQ(LoadBe32(entry + kQrbAnchorTimeMsOffset), 0xABCDEF01u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry + kQrbAnchorLabelOffset)), "label");
}

TEST(QrbLayout, HeaderLengthRules) {
    // Each anchor adds 36 bytes, so two give 320 + 72 = 392, and the data start four bytes after
    // the header length, at 396.
    EXPECT_EQ(QrbHeaderLengthFor(0), 320u);
    EXPECT_EQ(QrbDataOffset(QrbHeaderLengthFor(0)), 324u);
    EXPECT_EQ(QrbHeaderLengthFor(2), 392u);
    EXPECT_EQ(QrbDataOffset(QrbHeaderLengthFor(2)), 396u);
    EXPECT_EQ(QrbDataOffset(kQrbOldHeaderLength), 40u);
    EXPECT_TRUE(QrbIsOldGeneration(0));
    EXPECT_TRUE(QrbIsOldGeneration(2));
    EXPECT_FALSE(QrbIsOldGeneration(3));
    // The version has to be compared unsigned: taken as signed, this would be -1 and fall below 3.
    EXPECT_FALSE(QrbIsOldGeneration(0xFFFFFFFFu));
}

}  // namespace
}  // namespace qrbtest
