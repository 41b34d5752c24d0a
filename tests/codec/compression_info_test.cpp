// The compressed and decompressed views through the real module.
#include <gtest/gtest.h>

#include <cstring>

#include "hostkit/codec/player.h"
#include "hostkit/core/host.h"
#include "kel/ids.h"
#include "playback_support.h"
#include "tests/support/codec_fixture.h"

namespace {

using hostkit::FaultKind;
using hostkit::Faults;
using hostkit::FormatObject;

// Holds the decompressor's compression info interface for each test. It is released before the
// base class tears down, while the module it came from is still in use by the fixture.
class CompressionInfoTest : public qrbtest::CodecSessionTest {
protected:
    void SetUp() override {
        CodecSessionTest::SetUp();
        info_ = make<IKelCompressionInfo>(kDecompressorClassId, IKelCompressionInfo::kIid);
    }
    void TearDown() override {
        if (info_ != nullptr) info_->Release();
        CodecSessionTest::TearDown();
    }
    IKelCompressionInfo* info_ = nullptr;
};

// The numbers are chosen to divide evenly: 441000 frames at 22050 Hz last 20 seconds, stored in
// 80000 bytes, with a loop from second 5 to second 10. The fields reserved and carriedWord start
// non-zero so that a view that clears them can be told from one that leaves them alone.
SoundFormatRecord Example() {
    SoundFormatRecord d{};
    d.dataOffset = 324;
    d.sampleRate = 22050;
    d.frameCount = 441000;
    d.frameTotal = 441000;
    d.savedDataSize = 80000;
    d.savedLoopStartMs = 5000;
    d.savedLoopEndMs = 10000;
    d.bytesPerSample = 2;
    d.channels = 1;
    d.bytesPerFrame = 2;
    d.bytesPerSecond = 44100;
    d.reserved = 7;
    d.carriedWord = 9;
    d.sampleType = kAgentClassId;
    d.privateRest[0] = 0xABCD;
    return d;
}

// The words each view writes; everything else must keep its value.
void ExpectOthersKept(const SoundFormatRecord& before, const SoundFormatRecord& after) {
    // Blanks the words a view may write in copies of both records, so the byte comparison covers
    // all the rest, including privateRest. A field newly written by a view has to be added to this
    // list.
    SoundFormatRecord a = before;
    SoundFormatRecord b = after;
    for (SoundFormatRecord* r : {&a, &b}) {
        r->dataSize = r->reserved = r->carriedWord = 0;
        r->loopStartFrames = r->loopStartBytes = r->loopEndFrames = r->loopEndBytes = r->dataExtent = 0;
        r->compressionType = kNullGuid;
        r->bitsPerSample = 0;
    }
    EXPECT_EQ(std::memcmp(&a, &b, sizeof(a)), 0) << "a word outside the view changed";
}

// The compressed view scales the loop to the stored size: 5 of 20 seconds is a quarter of 80000,
// so 20000, and twice that in bytes. The decompressed view counts real frames: 5 seconds at 22050
// Hz is 110250 frames, or 220500 bytes at 2 bytes a frame, and 441000 frames make 882000 bytes.
TEST_F(CompressionInfoTest, BothViewsOfTheExample) {
    const SoundFormatRecord before = Example();
    auto format = KelRef<FormatObject>::Adopt(new FormatObject(before));
    ASSERT_EQ(info_->DescribeCompressed(format.get()), kResOk);
    const SoundFormatRecord c = format->record();
    EXPECT_EQ(c.loopStartFrames, 20000u);
    EXPECT_EQ(c.loopStartBytes, 40000u);
    EXPECT_EQ(c.loopEndFrames, 40000u);
    EXPECT_EQ(c.loopEndBytes, 80000u);
    EXPECT_EQ(c.dataSize, 80000u);
    // The extent is the data offset plus the data size, 324 + 80000.
    EXPECT_EQ(c.dataExtent, 80324u);
    EXPECT_EQ(c.reserved, 0u);
    EXPECT_EQ(c.carriedWord, 0u);
    EXPECT_EQ(c.compressionType, kDecompressorClassId);
    EXPECT_EQ(c.bitsPerSample, 0);
    ExpectOthersKept(before, c);

    // Puts the record back, so the second view starts from the example and not from what the first
    // one stored.
    format->record() = before;
    ASSERT_EQ(info_->DescribeDecompressed(format.get()), kResOk);
    const SoundFormatRecord u = format->record();
    EXPECT_EQ(u.loopStartFrames, 110250u);
    EXPECT_EQ(u.loopStartBytes, 220500u);
    EXPECT_EQ(u.loopEndFrames, 220500u);
    EXPECT_EQ(u.loopEndBytes, 441000u);
    EXPECT_EQ(u.dataSize, 882000u);
    EXPECT_EQ(u.dataExtent, 324u + 882000u);
    EXPECT_EQ(u.compressionType, kNullGuid);
    EXPECT_EQ(u.bitsPerSample, 16);
    ExpectOthersKept(before, u);
}

// Each row changes the example and checks the loop start alone. With a rate of -22050, 5000 ms
// gives -110250 frames, which is expected as its unsigned 32-bit pattern. In the unsigned row,
// 0x80000000 ms at 1000 Hz is the same number of frames, and doubling it to bytes leaves 0 in the
// low 32 bits.
TEST_F(CompressionInfoTest, EdgeValuesOfTheArithmetic) {
    const struct {
        const char* name;
        void (*set)(SoundFormatRecord&);
        bool compressed;
        std::uint32_t loopStartFrames;
        std::uint32_t loopStartBytes;
    } rows[] = {
        {"no loop start, compressed", [](SoundFormatRecord& d) { d.savedLoopStartMs = 0; }, true, 0, 0},
        {"no loop start, decompressed", [](SoundFormatRecord& d) { d.savedLoopStartMs = 0; }, false, 0, 0},
        {"frame count 0 is not finite", [](SoundFormatRecord& d) { d.frameCount = 0; }, true, 0, 0},
        {"beyond 64 bits gives 0",
         [](SoundFormatRecord& d) {
             // About 4.3 million seconds times a rate of 2.1e9 times a size of 2.1e9 is near 2e25,
             // while 64 bits end near 1.8e19.
             d.savedLoopStartMs = 0xFFFFFFFFu;
             d.savedDataSize = 0x7FFFFFFF;
             d.sampleRate = 0x7FFFFFFF;
             d.frameCount = 1;
         },
         true, 0, 0},
        // 4e9 ms at 48 kHz is 192,000,000,000 frames: the low 32 bits stay.
        {"low 32 bits of a large value",
         [](SoundFormatRecord& d) {
             // 192,000,000,000 less 44 times 2^32 leaves 3,021,438,976 frames; the byte value is
             // reduced in the same way from the doubled number.
             d.savedLoopStartMs = 4000000000u;
             d.sampleRate = 48000;
         },
         false, static_cast<std::uint32_t>(192000000000ull), static_cast<std::uint32_t>(384000000000ull)},
        {"loop points taken as unsigned",
         [](SoundFormatRecord& d) { d.savedLoopStartMs = 0x80000000u; d.sampleRate = 1000; },
         false, 0x80000000u, 0u},
        {"a negative rate truncates toward zero",
         [](SoundFormatRecord& d) { d.sampleRate = -22050; },
         false, static_cast<std::uint32_t>(-110250), static_cast<std::uint32_t>(-220500)},
    };
    for (const auto& row : rows) {
        // A fresh example for every row, so no change carries over into the next.
        SoundFormatRecord d = Example();
        row.set(d);
        auto format = KelRef<FormatObject>::Adopt(new FormatObject(d));
        ASSERT_EQ(row.compressed ? info_->DescribeCompressed(format.get()) : info_->DescribeDecompressed(format.get()),
                  kResOk);
        EXPECT_EQ(format->record().loopStartFrames, row.loopStartFrames) << row.name;
        EXPECT_EQ(format->record().loopStartBytes, row.loopStartBytes) << row.name;
    }
}

// In an all-zero record the frame count is 0 as well, so the compressed view must cope with a
// division that has no finite result and still succeed.
TEST_F(CompressionInfoTest, ARecordWithoutPrivateWordsGivesAnEmptyCompressedView) {
    auto format = KelRef<FormatObject>::Adopt(new FormatObject(SoundFormatRecord{}));
    ASSERT_EQ(info_->DescribeCompressed(format.get()), kResOk);
    EXPECT_EQ(format->record().dataSize, 0u);
    EXPECT_EQ(format->record().loopStartFrames, 0u);
    EXPECT_EQ(format->record().loopEndBytes, 0u);
}

// Recording starts before the call, so an empty trace shows that no recorded host function was
// reached; the null arguments would not be usable anyway.
TEST_F(CompressionInfoTest, TheThirdOperationIsNotImplementedAndCallsNothing) {
    Faults::instance().record(true);
    EXPECT_EQ(info_->CompressionInfoOp5(nullptr, nullptr, nullptr, nullptr), kResNotImplemented);
    EXPECT_TRUE(Faults::instance().trace().empty());
}

// Fails the first call of each host function in turn, for both views. The code has to come back
// unchanged and the record must match its former bytes, which also holds when StoreFormat itself
// is the call that fails.
TEST_F(CompressionInfoTest, HostFailuresReturnTheirCodeAndStoreNothing) {
    const struct {
        const char* operation;
        bool stored;
    } rows[] = {
        {"HostCallback::CreateInstance", false},
        {"SoundServices::GetFormat", false},
        {"SoundServices::StoreFormat", false},
    };
    for (const auto& row : rows) {
        for (bool compressed : {true, false}) {
            const SoundFormatRecord before = Example();
            auto format = KelRef<FormatObject>::Adopt(new FormatObject(before));
            Faults::instance().failCall(1, FaultKind::Fail, 0x8004FA42u, row.operation);
            Faults::instance().record(true);
            const KelResult r =
                compressed ? info_->DescribeCompressed(format.get()) : info_->DescribeDecompressed(format.get());
            EXPECT_EQ(r, 0x8004FA42u) << row.operation;
            EXPECT_EQ(std::memcmp(&format->record(), &before, sizeof(before)), 0) << row.operation;
            // Clears the armed fault and the trace settings, so the next round starts with its
            // own.
            Faults::instance().reset();
        }
    }
    // The unchanged record above cannot show whether a store was tried. Here the recorded calls
    // are counted: after a failed GetFormat, StoreFormat must not be called at all.
    Faults::instance().failCall(1, FaultKind::Fail, hostkit::kResInjected, "SoundServices::GetFormat");
    Faults::instance().record(true);
    auto format = KelRef<FormatObject>::Adopt(new FormatObject(Example()));
    EXPECT_EQ(info_->DescribeCompressed(format.get()), hostkit::kResInjected);
    EXPECT_EQ(qrbtest::CallsOf("SoundServices::StoreFormat"), 0);
}

// A description of a real encoded file: the decompressed view's size is
// what the decoder actually delivers.
TEST_F(CompressionInfoTest, TheDecompressedViewOfARealFileMatchesItsDecodedLength) {
    const std::vector<std::uint8_t> bytes = qrbtest::ReadDataFile("mpeg/m25_11025_stereo.mp3");
    const std::size_t frames = qrbtest::ReadFrames("m25_11025_stereo.mp3").size();
    SoundFormatRecord d{};
    d.sampleRate = 11025;
    d.channels = 2;
    d.bytesPerSample = 2;
    d.bytesPerFrame = 4;
    // MPEG-2.5 Layer III carries 576 samples per channel in each frame, so the encoded frames
    // times 576 is the length in sample frames.
    d.frameCount = static_cast<std::int32_t>(frames * 576);
    d.frameTotal = static_cast<std::uint32_t>(d.frameCount);
    d.dataSize = d.savedDataSize = static_cast<std::uint32_t>(bytes.size());
    d.savedLoopStartMs = 1000;
    d.savedLoopEndMs = 2000;
    d.sampleType = kAgentClassId;
    d.compressionType = kDecompressorClassId;
    auto format = KelRef<FormatObject>::Adopt(new FormatObject(d));
    auto stream = qrbtest::StreamOf(bytes);
    hostkit::PlayReport report;
    // The sink accepts every block and ignores its content; the report keeps the number of bytes
    // delivered.
    const KelResult r = hostkit::PlayQrbSound(
        module(), stream.get(), format.get(), hostkit::PlayOptions{},
        [](const std::uint8_t*, std::uint32_t) { return kResOk; }, &report);
    ASSERT_EQ(r, kResOk);
    EXPECT_EQ(report.decompressed.dataSize, report.bytesDelivered);
    // One second at 11025 Hz is 11025 frames. The loop end at 2 seconds is 22050 frames of 4 bytes
    // each, for two 16-bit channels.
    EXPECT_EQ(report.decompressed.loopStartFrames, 11025u);
    EXPECT_EQ(report.decompressed.loopEndBytes, 4u * 22050u);
    EXPECT_EQ(std::memcmp(&format->record(), &d, sizeof(d)), 0) << "the player leaves the description alone";
    // The compressed view of the same description points at the data.
    ASSERT_EQ(info_->DescribeCompressed(format.get()), kResOk);
    EXPECT_EQ(format->record().dataSize, bytes.size());
    // The share of the encoded bytes that falls to one second, since frameCount / 11025 is the
    // length in seconds. The view stores a whole number, hence the tolerance of 1.
    const double secondInData = static_cast<double>(bytes.size()) * 11025.0 / d.frameCount;
    EXPECT_NEAR(format->record().loopStartFrames, secondInData, 1.0);
}

}  // namespace
