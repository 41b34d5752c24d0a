// Loop points keep their times through the host's changes of form: decoding
// QRB data gives them as frames of the decoded sound, and converting samples
// gives them back as milliseconds (MPEG audio) or as frames at the new rate
// (plain samples), whatever the rates.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "hostkit/codec/codec_hooks.h"
#include "hostkit/core/bytes_and_units.h"
#include "hostkit/core/dict.h"
#include "hostkit/core/host.h"
#include "hostkit/core/memory_stream.h"
#include "kel/ids.h"
#include "kel/module_interfaces.h"
#include "kel/ref.h"
#include "tests/support/codec_fixture.h"
#include "tests/support/qrb_builder_import.h"
#include "tests/support/session_fixture.h"

namespace {

// Times that fall between the frames of every rate used here, so that a
// frame rounded the wrong way loses a millisecond.
constexpr std::uint32_t kLoopStartMs = 751;
constexpr std::uint32_t kLoopEndMs = 1249;
constexpr std::int32_t kSourceRate = 22050;
constexpr std::uint32_t kSourceFrames = 2 * kSourceRate;

// The time in milliseconds, cut toward zero, that the writer stores for a
// frame of plain samples.
std::uint32_t StoredMs(std::uint32_t frame, std::int32_t rate) {
    return static_cast<std::uint32_t>(std::uint64_t{frame} * hostkit::kMsPerSecond / static_cast<std::uint64_t>(rate));
}

class LoopPointsTest : public qrbtest::CodecHostTest {
protected:
    // 16-bit mono samples whose loop points are the frames at those times.
    static SoundFormatRecord Pcm(std::uint32_t startFrame, std::uint32_t endFrame) {
        SoundFormatRecord d{};
        d.bitsPerSample = 16;
        d.bytesPerSample = 2;
        d.channels = 1;
        d.bytesPerFrame = 2;
        d.sampleRate = kSourceRate;
        d.frameCount = static_cast<std::int32_t>(kSourceFrames);
        d.dataSize = kSourceFrames * 2;
        d.loopStartFrames = startFrame;
        d.loopEndFrames = endFrame;
        d.loopStartBytes = startFrame * 2;
        d.loopEndBytes = endFrame * 2;
        return d;
    }

    SoundFormatRecord convert(const SoundFormatRecord& in, std::int32_t rate, const KelGuid& compressor) {
        std::vector<std::uint8_t> samples(in.dataSize);
        std::uint32_t noise = 1;
        for (std::uint8_t& b : samples) b = static_cast<std::uint8_t>((noise = noise * 1664525u + 1013904223u) >> 24);
        auto source = KelRef<hostkit::MemoryStream>::Adopt(new hostkit::MemoryStream(samples));
        auto options = KelRef<hostkit::Dict>::Adopt(new hostkit::Dict());
        EXPECT_EQ(options->Put(kDictTypeInt32, &rate, kDictInt32Size, "PrefFrameRate"), kResOk);
        EXPECT_EQ(options->Put(kDictTypeGuid, &compressor, kDictGuidSize, "PrefCompressor"), kResOk);
        const KelGuid agent = kAgentClassId;
        SoundFormatRecord out{};
        KelRef<HostStream> stream;
        EXPECT_EQ(host_->codecs()->openConversionStream(*host_, &in, source.get(), &agent, options.get(), &out,
                                                        stream.put()),
                  kResOk);
        return out;
    }
};

TEST_F(LoopPointsTest, ConversionKeepsTheLoopPointsAtTheirTimes) {
    // The first frames at those times, as the decoding stream gives them.
    const SoundFormatRecord in = Pcm(16560, 27541);
    ASSERT_EQ(StoredMs(in.loopStartFrames, kSourceRate), kLoopStartMs);
    ASSERT_EQ(StoredMs(in.loopEndFrames, kSourceRate), kLoopEndMs);
    for (const std::int32_t rate : {11025, 22050, 44100}) {
        SCOPED_TRACE(rate);
        const SoundFormatRecord mpeg = convert(in, rate, kCompressorId);
        EXPECT_EQ(mpeg.savedLoopStartMs, kLoopStartMs);
        EXPECT_EQ(mpeg.savedLoopEndMs, kLoopEndMs);
        const SoundFormatRecord plain = convert(in, rate, kNullGuid);
        EXPECT_EQ(plain.sampleRate, rate);
        EXPECT_EQ(StoredMs(plain.loopStartFrames, rate), kLoopStartMs);
        EXPECT_EQ(StoredMs(plain.loopEndFrames, rate), kLoopEndMs);
        EXPECT_EQ(plain.loopStartBytes, plain.loopStartFrames * static_cast<std::uint32_t>(plain.bytesPerFrame));
        EXPECT_EQ(plain.loopEndBytes, plain.loopEndFrames * static_cast<std::uint32_t>(plain.bytesPerFrame));
        // The private area describes the new data alone.
        EXPECT_EQ(plain.savedLoopStartMs, 0u);
    }
    // No loop stays no loop.
    const SoundFormatRecord none = convert(Pcm(0, 0), 44100, kCompressorId);
    EXPECT_EQ(none.savedLoopStartMs, 0u);
    EXPECT_EQ(none.savedLoopEndMs, 0u);
}

TEST_F(LoopPointsTest, DecodingGivesTheLoopPointsAsFramesOfTheDecodedSound) {
    // The decompressor registered for the data's sample type, as the module registers it.
    const KelGuid sampleType = kAgentClassId;
    hostkit::Dict* entry = host_->registry().entry(kDecompressorClassId, IKelSoundDecompress::kIid, true);
    ASSERT_EQ(entry->Put(kDictTypeGuid, &sampleType, kDictGuidSize, "CompressorFormat"), kResOk);
    auto source = KelRef<hostkit::MemoryStream>::Adopt(
        new hostkit::MemoryStream(qrbtest::ReadFileBytes(qrbtest::DataPath("vectors/l2-fl13.bit"))));
    SoundFormatRecord in{};
    in.sampleType = kAgentClassId;
    in.compressionType = kDecompressorClassId;
    in.sampleRate = kSourceRate;
    in.channels = 1;
    in.savedLoopStartMs = kLoopStartMs;
    in.savedLoopEndMs = kLoopEndMs;
    const KelGuid compression = kDecompressorClassId;
    SoundFormatRecord out{};
    KelRef<HostStream> stream;
    ASSERT_EQ(host_->codecs()->openDecodingStream(*host_, &compression, &in, source.get(), &out, stream.put()), kResOk);
    ASSERT_GT(out.sampleRate, 0);
    // The first frame whose time is the loop point's.
    for (const auto& [frame, ms] : {std::pair{out.loopStartFrames, kLoopStartMs}, std::pair{out.loopEndFrames, kLoopEndMs}}) {
        EXPECT_EQ(StoredMs(frame, out.sampleRate), ms);
        EXPECT_LT(StoredMs(frame - 1, out.sampleRate), ms);
    }
    EXPECT_EQ(out.loopStartBytes, out.loopStartFrames * static_cast<std::uint32_t>(out.bytesPerFrame));
    EXPECT_EQ(out.loopEndBytes, out.loopEndFrames * static_cast<std::uint32_t>(out.bytesPerFrame));
}

}  // namespace
