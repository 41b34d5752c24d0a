// The decompressor through the real module: positioning playback over the
// frames of encoded data, the decoder's states, the format check and the
// failure paths.
#include <gtest/gtest.h>

#include <cstdlib>

#include "hostkit/core/dict.h"
#include "kel/ids.h"
#include "playback_support.h"
#include "tests/support/codec_fixture.h"

namespace {

using hostkit::FaultKind;
using hostkit::Faults;
using qrbtest::CallsOf;
using qrbtest::DecodeRest;
using qrbtest::FrameEntry;
using qrbtest::ReadDataFile;
using qrbtest::ReadFrames;
using qrbtest::StreamOf;

// One encoded file and the size of its decoded frames. Every offset the tests expect is computed
// from that size.
struct Fixture {
    const char* name;
    // Samples per frame times channels times two bytes per sample: 1152 * 2 is a mono MPEG-1
    // frame, 576 * 4 a stereo frame of the lower sampling rates.
    std::uint32_t frameBytes;  // decoded bytes per frame
};

// Frames whose decoded output may differ after a restart: the bit reservoir
// of Layer III reaches up to 511 bytes back, over several small frames, and
// each frame's output overlaps into the next.
constexpr std::size_t kSettlingFrames = 6;

const Fixture kFixtures[] = {
    {"m1_44100_mono.mp3", 1152 * 2},
    {"m2_22050_joint.mp3", 576 * 4},
    {"m25_8000_mono.mp3", 576 * 2},
    {"m25_11025_stereo.mp3", 576 * 4},
    {"m25_12000_joint_lametag.mp3", 576 * 4},
};

// Holds one decompressor, the encoded bytes, the expected frame table and the stream over those
// bytes. A test calls load, then begin, then seeks or decodes; tests that leave out a step do so
// on purpose.
class DecompressorTest : public qrbtest::CodecSessionTest {
protected:
    void SetUp() override {
        CodecSessionTest::SetUp();
        d_ = make<IKelSoundDecompress>(kDecompressorClassId, IKelSoundDecompress::kIid);
    }
    // The object and the stream are let go before the base class tears down, because its checks
    // expect no decoder to be left alive. The pointer is null when a test has released the object
    // itself.
    void TearDown() override {
        if (d_ != nullptr) d_->Release();
        stream_.reset();
        CodecSessionTest::TearDown();
    }
    // Replaces bytes, frame table and stream together, so that they describe the same file. More
    // than ten frames are demanded because the tests index frames 1, 2, 4, n / 2 and n - 2 without
    // further checks. It returns void because the ASSERT macros need that.
    void load(const char* name) {
        bytes_ = ReadDataFile(std::string("mpeg/") + name);
        frames_ = ReadFrames(name);
        ASSERT_FALSE(bytes_.empty());
        ASSERT_GT(frames_.size(), 10u);
        stream_.adopt(new hostkit::MemoryStream(bytes_));
    }
    KelResult begin() { return d_->BeginDecompress(nullptr, stream_.get(), nullptr, nullptr); }
    // The offset counts decoded bytes from the start of the sound, not bytes of the file. On
    // success inFrame receives how far into the found frame the offset lies.
    KelResult seek(std::uint32_t offset, std::uint32_t* inFrame) {
        return d_->SeekDecompress(offset, stream_.get(), nullptr, inFrame);
    }

    IKelSoundDecompress* d_ = nullptr;
    std::vector<std::uint8_t> bytes_;
    std::vector<FrameEntry> frames_;
    KelRef<hostkit::MemoryStream> stream_;
};

// With 2304 decoded bytes per frame, offset 5000 lies in frame 2, since 2 * 2304 = 4608, and 5000
// - 4608 leaves 392.
TEST_F(DecompressorTest, SeekPutsTheStreamOnTheFrameThatHoldsTheOffset) {
    load("m1_44100_mono.mp3");
    ASSERT_EQ(begin(), kResOk);
    // Recording starts after begin, so the Close and Open counted below are those of the seek
    // alone.
    Faults::instance().record(true);
    std::uint32_t inFrame = 77;
    ASSERT_EQ(seek(5000, &inFrame), kResOk);
    EXPECT_EQ(stream_->position(), frames_[2].offset);
    EXPECT_EQ(inFrame, 392u);
    EXPECT_EQ(CallsOf("Decoder::Close"), 1);
    EXPECT_EQ(CallsOf("Decoder::Open"), 1);
}

// The rows sit on both sides of a frame border: the last byte of frame 0 stays in frame 0, and the
// next byte is byte 0 of frame 1. The highest frame sought is n - 2, as an offset in frame n - 1
// already counts as end of data.
TEST_F(DecompressorTest, OffsetsInTheFirstAMiddleAndTheLastFrame) {
    for (const Fixture& f : kFixtures) {
        SCOPED_TRACE(f.name);
        load(f.name);
        ASSERT_EQ(begin(), kResOk);
        const std::size_t n = frames_.size();
        const struct {
            std::uint32_t offset;
            std::size_t frame;
            std::uint32_t inFrame;
        } rows[] = {
            {0, 0, 0},
            {f.frameBytes - 1, 0, f.frameBytes - 1},
            {f.frameBytes, 1, 0},
            {static_cast<std::uint32_t>(n / 2) * f.frameBytes + 7, n / 2, 7},
            {static_cast<std::uint32_t>(n - 2) * f.frameBytes + 100, n - 2, 100},
        };
        // All rows run on one decoder and one stream, so each seek must find its frame whatever
        // position the one before it left.
        for (const auto& row : rows) {
            std::uint32_t inFrame = 0;
            ASSERT_EQ(seek(row.offset, &inFrame), kResOk) << row.offset;
            EXPECT_EQ(stream_->position(), frames_[row.frame].offset) << row.offset;
            EXPECT_EQ(inFrame, row.inFrame) << row.offset;
        }
        // Ending here lets the next file start with a decoder of its own.
        ASSERT_EQ(d_->EndDecompress(stream_.get(), nullptr), kResOk);
    }
}

// A frame of this file decodes to 576 * 4 = 2304 bytes. The offsets are the first and last byte of
// the last frame, the first byte past the sound, and the largest value the parameter can hold.
TEST_F(DecompressorTest, OffsetsInTheLastFrameOrBeyondAreEndOfData) {
    load("m25_11025_stereo.mp3");
    ASSERT_EQ(begin(), kResOk);
    const std::uint32_t n = static_cast<std::uint32_t>(frames_.size());
    for (std::uint32_t offset : {(n - 1) * 2304u, n * 2304u - 1, n * 2304u, 0xFFFFFFFFu}) {
        // The trace is emptied for each offset, so the count below belongs to one seek.
        Faults::instance().clearTrace();
        Faults::instance().record(true);
        std::uint32_t inFrame = 55;
        EXPECT_EQ(seek(offset, &inFrame), kResEndOfData) << offset;
        // A seek that finds no frame leaves the caller's value as it was.
        EXPECT_EQ(inFrame, 55u);
        EXPECT_EQ(CallsOf("Decoder::Close") + CallsOf("Decoder::Open"), 0) << "the decoder is left alone";
    }
}

// An MPEG frame header starts with a byte of 0xFF, and 3000 bytes of 0x33 hold none. Begin still
// succeeds, so it is the seek that reports the lack of frames.
TEST_F(DecompressorTest, DataWithoutFramesIsEndOfData) {
    bytes_.assign(3000, 0x33);
    stream_.adopt(new hostkit::MemoryStream(bytes_));
    ASSERT_EQ(begin(), kResOk);
    std::uint32_t inFrame = 0;
    EXPECT_EQ(seek(0, &inFrame), kResEndOfData);
}

// Decoding from a seek gives the full decode from the sought frame on.
TEST_F(DecompressorTest, DecodingFromASeekMatchesTheFullDecode) {
    for (const Fixture& f : kFixtures) {
        SCOPED_TRACE(f.name);
        load(f.name);
        ASSERT_EQ(begin(), kResOk);
        KelResult last = kResOk;
        // This reference decode runs the stream to its end, so the first seek below also shows
        // that a decoder can be used again after end of data.
        const std::vector<std::uint8_t> full = DecodeRest(d_, &last);
        EXPECT_EQ(last, kResEndOfData);
        // This must stop the test on failure, because the comparison below indexes full by
        // multiples of frameBytes.
        ASSERT_EQ(full.size(), frames_.size() * f.frameBytes) << "every frame decodes to its full length";
        for (std::size_t frame : {std::size_t{1}, std::size_t{4}, frames_.size() / 2, frames_.size() - 2}) {
            std::uint32_t inFrame = 0;
            // The extra 10 bytes put the offset inside the frame, so that the sought offset and
            // the start of the decoded output differ.
            const std::uint32_t offset = static_cast<std::uint32_t>(frame) * f.frameBytes + 10;
            ASSERT_EQ(seek(offset, &inFrame), kResOk);
            const std::vector<std::uint8_t> rest = DecodeRest(d_, &last);
            // Output after a seek begins at the frame's start, not at the offset; a caller drops
            // the first inFrame bytes. For frame 4 of the first file the offset is 4 * 2304 + 10 =
            // 9226 and the start is 9216.
            const std::size_t start = offset - inFrame;
            ASSERT_EQ(rest.size(), full.size() - start) << frame;
            // After the settling frames, equal up to the rounding of the synthesis filter.
            std::size_t differing = 0;
            // Steps through 16-bit samples, two bytes at a time. From frame n - 2 only two frames
            // remain, fewer than the settling frames, so there the size check alone applies.
            for (std::size_t k = kSettlingFrames * f.frameBytes; k + 1 < rest.size(); k += 2) {
                // The low byte comes first. The cast to 16 bits restores the sign: bytes FF FF
                // make 65535, which becomes -1.
                const int a = static_cast<std::int16_t>(rest[k] | rest[k + 1] << 8);
                const int b = static_cast<std::int16_t>(full[start + k] | full[start + k + 1] << 8);
                ASSERT_LE(std::abs(a - b), 1) << "frame " << frame << " byte " << k;
                differing += a != b ? 1 : 0;
            }
            // rest.size() counts bytes, two to a sample, so the limit of one difference in 100
            // bytes is one in 50 samples.
            EXPECT_LT(differing * 100, rest.size()) << "only rare rounding differences";
        }
    }
}

// Begin is left out here. The untouched inFrame and the zero counts of seeks and reads show that
// the refusal comes before any work on the stream.
TEST_F(DecompressorTest, WithoutADecoderEveryDecoderCallIsRefusedAndTheStreamIsUntouched) {
    load("m25_8000_mono.mp3");
    std::uint32_t inFrame = 9;
    std::uint32_t count = 0;
    EXPECT_EQ(seek(0, &inFrame), kResNoDecoder);
    EXPECT_EQ(d_->Decompress(nullptr, &count), kResNoDecoder);
    EXPECT_EQ(d_->EndDecompress(stream_.get(), nullptr), kResNoDecoder);
    EXPECT_EQ(d_->FilterOp8(), kResNoDecoder);
    EXPECT_EQ(inFrame, 9u);
    EXPECT_EQ(stream_->seeks(), 0);
    EXPECT_EQ(stream_->reads(), 0);
}

TEST_F(DecompressorTest, EndReleasesTheDecoderAndANewBeginMakesAnother) {
    load("m25_8000_mono.mp3");
    Faults::instance().record(true);
    ASSERT_EQ(begin(), kResOk);
    EXPECT_EQ(begin(), kResOk) << "the decoder is reused";
    EXPECT_EQ(CallsOf("Decoder::Create"), 1);
    EXPECT_EQ(d_->FilterOp8(), kResOk) << "the decoder's fourth operation";
    ASSERT_EQ(d_->EndDecompress(stream_.get(), nullptr), kResOk);
    std::uint32_t count = 0;
    EXPECT_EQ(d_->Decompress(nullptr, &count), kResNoDecoder);
    EXPECT_EQ(d_->EndDecompress(stream_.get(), nullptr), kResNoDecoder);
    // Rewinds the stream so that the new decoder meets every frame, which the size at the end
    // relies on: 576 * 2 = 1152 bytes for each.
    ASSERT_EQ(stream_->SetPosition(0), kResOk);
    ASSERT_EQ(begin(), kResOk);
    EXPECT_EQ(CallsOf("Decoder::Create"), 2);
    EXPECT_EQ(DecodeRest(d_).size(), frames_.size() * 1152u);
}

TEST_F(DecompressorTest, ReleasingTheObjectReleasesALiveDecoder) {
    load("m25_8000_mono.mp3");
    ASSERT_EQ(begin(), kResOk);
    // No EndDecompress comes first, so the release alone has to free the decoder. The pointer is
    // then cleared to keep TearDown from releasing it a second time.
    d_->Release();
    d_ = nullptr;  // the fixture checks that the decoder went with it
}

TEST_F(DecompressorTest, CheckFormatAcceptsOnlyQrbSampleData) {
    const struct {
        const char* name;
        const KelGuid* sampleType;  // null: no entry
        KelResult expected;
    } rows[] = {
        {"QRB", &kAgentClassId, kResOk},
        {"null GUID", &kNullGuid, kResWrongSampleType},
        {"decompressor class", &kDecompressorClassId, kResWrongSampleType},
        {"missing", nullptr, hostkit::kResHostNotFound},
    };
    for (const auto& row : rows) {
        // A new dictionary for each row keeps an earlier row's entry from answering for the
        // missing one.
        auto dict = KelRef<hostkit::Dict>::Adopt(new hostkit::Dict());
        if (row.sampleType != nullptr) {
            ASSERT_EQ(dict->Put(kDictTypeGuid, row.sampleType, kDictGuidSize, "SoundFormat_SampleType"), kResOk);
        }
        EXPECT_EQ(d_->CheckFormat(dict.get()), row.expected) << row.name;
    }
    EXPECT_EQ(d_->CheckFormat(nullptr), kResBadParameter);
    std::uint32_t count = 0;
    EXPECT_EQ(d_->Decompress(nullptr, &count), kResNoDecoder) << "no decoder is made";
}

// The first Create fails and its code comes back from begin. Once the fault is cleared, begin on
// the same object works, so the failure leaves nothing behind that blocks a retry.
TEST_F(DecompressorTest, ADecoderThatCannotBeMadeLeavesNone) {
    load("m25_8000_mono.mp3");
    Faults::instance().failCall(1, FaultKind::Fail, hostkit::kResInjected, "Decoder::Create");
    EXPECT_EQ(begin(), hostkit::kResInjected);
    std::uint32_t count = 0;
    EXPECT_EQ(d_->Decompress(nullptr, &count), kResNoDecoder);
    Faults::instance().reset();
    EXPECT_EQ(begin(), kResOk);
}

// Create has succeeded by the time Open fails, so the object keeps a decoder that is not open. The
// seek closes and opens it again: 1200 - 1152 gives 48 in frame 1, and all frames but the first
// are then decoded.
TEST_F(DecompressorTest, AFailedOpenStillLeavesTheDecoder) {
    load("m25_8000_mono.mp3");
    Faults::instance().failCall(1, FaultKind::Fail, hostkit::kResInjected, "Decoder::Open");
    EXPECT_EQ(begin(), hostkit::kResInjected);
    std::uint32_t inFrame = 0;
    EXPECT_EQ(seek(1200, &inFrame), kResOk) << "a seek reopens the decoder";
    EXPECT_EQ(inFrame, 48u);
    EXPECT_EQ(DecodeRest(d_).size(), (frames_.size() - 1) * 1152u);
}

TEST_F(DecompressorTest, SeekFailuresReportTheirCodeAndSpareTheDecoder) {
    load("m25_8000_mono.mp3");  // small enough that the walk makes no stream jump
    // The nth call is counted per operation. A seek sets the position twice, first to 0 for the
    // walk over the frames and then to the frame found, so 1 and 2 pick out those two steps.
    const struct {
        const char* name;
        const char* operation;
        std::uint64_t nth;
    } rows[] = {
        {"positioning at 0", "HostStream::SetPosition", 1},
        {"positioning on the frame", "HostStream::SetPosition", 2},
        {"closing the decoder", "Decoder::Close", 1},
        {"reopening the decoder", "Decoder::Open", 1},
    };
    for (const auto& row : rows) {
        ASSERT_EQ(begin(), kResOk);
        // A code made up by the test shows that the seek hands on the failing call's own result
        // instead of one of its own.
        const KelResult code = 0x8004FA00u + static_cast<KelResult>(row.nth);
        Faults::instance().failCall(row.nth, FaultKind::Fail, code, row.operation);
        Faults::instance().record(true);
        std::uint32_t inFrame = 99;
        EXPECT_EQ(seek(3000, &inFrame), code) << row.name;
        EXPECT_EQ(inFrame, 99u) << row.name;
        // Clears the fault, so that the second seek runs undisturbed on the decoder the failed one
        // left.
        Faults::instance().reset();
        Faults::instance().record(true);
        // The decoder is still there: a seek now succeeds.
        EXPECT_EQ(seek(3000, &inFrame), kResOk) << row.name;
        EXPECT_EQ(inFrame, 3000u - 2 * 1152u) << row.name;
        Faults::instance().reset();
    }
}

TEST_F(DecompressorTest, AFailedCloseDuringSeekSkipsTheReopen) {
    load("m25_8000_mono.mp3");
    ASSERT_EQ(begin(), kResOk);
    // The name stops at the colons, so the fault strikes whichever decoder call the seek makes
    // first. The counts below show that this is Close and that Open does not follow.
    Faults::instance().failCall(1, FaultKind::Fail, hostkit::kResInjected, "Decoder::");
    Faults::instance().record(true);
    std::uint32_t inFrame = 0;
    EXPECT_EQ(seek(3000, &inFrame), hostkit::kResInjected);
    EXPECT_EQ(CallsOf("Decoder::Close"), 1);
    EXPECT_EQ(CallsOf("Decoder::Open"), 0);
}

// FilterOp8 serves as the probe: it answers kResOk while a decoder is held and kResNoDecoder after
// it is gone. A second EndDecompress can therefore finish what the failed one began.
TEST_F(DecompressorTest, AFailedEndKeepsTheDecoder) {
    load("m25_8000_mono.mp3");
    ASSERT_EQ(begin(), kResOk);
    Faults::instance().failCall(1, FaultKind::Fail, hostkit::kResInjected, "Decoder::Close");
    EXPECT_EQ(d_->EndDecompress(stream_.get(), nullptr), hostkit::kResInjected);
    Faults::instance().reset();
    EXPECT_EQ(d_->FilterOp8(), kResOk) << "still decoding";
    EXPECT_EQ(d_->EndDecompress(stream_.get(), nullptr), kResOk);
    EXPECT_EQ(d_->FilterOp8(), kResNoDecoder);
}

TEST_F(DecompressorTest, DecodeFailuresPassThrough) {
    load("m25_8000_mono.mp3");
    ASSERT_EQ(begin(), kResOk);
    Faults::instance().failCall(1, FaultKind::Fail, hostkit::kResInjected, "Decoder::Decode");
    std::uint8_t buffer[64];
    hostkit::DecoderOutputBuffer out{buffer, sizeof(buffer)};
    std::uint32_t count = 0;
    EXPECT_EQ(d_->Decompress(&out, &count), hostkit::kResInjected);
    Faults::instance().reset();
    // With the decoder working again, the fault moves to the stream. The read's own code must come
    // out, since kResEndOfData would make a broken stream look like a sound that finished.
    Faults::instance().failCall(1, FaultKind::Fail, hostkit::kResInjected, "HostStream::Read");
    EXPECT_EQ(d_->Decompress(&out, &count), hostkit::kResInjected) << "a failing read is not the end of the sound";
    EXPECT_EQ(d_->SeekDecompress(0, nullptr, nullptr, &count), kResBadParameter);
}

}  // namespace
