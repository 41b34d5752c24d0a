// qrb decode of a file whose header states more sample frames than its
// frames hold: a few frames' worth short ends in silence up to the stated
// length; more than that is a bad file, said in one line, nothing written.
#include <algorithm>

#include "tool_fixture.h"

namespace qrbtooltest {
namespace {

class DecodePadding : public ToolTest {
protected:
    std::string withFrameCount(const std::string& name, std::int32_t frameCount) {
        qrbtest::ImportQrbSpec spec = monoStreamSpec();
        spec.frameCount = frameCount;
        WriteFileBytes(path(name), qrbtest::BuildImportQrb(spec));
        return path(name);
    }
};

// The frames of kMonoStream hold this many sample frames.
constexpr std::int32_t kHeld = 172800;
// More than one block of the silence decode writes at a time.
constexpr std::int32_t kShort = 5000;
// Eight MPEG-1 Layer III frames of samples.
constexpr std::int32_t kMostPadded = 8 * 1152;

TEST_F(DecodePadding, AFewFramesShortEndInSilenceAndMoreFail) {
    const std::string truthful = withFrameCount("truthful.qrb", kHeld);
    ASSERT_EQ(Qrb({"decode", truthful, "-o", path("truthful.wav")}).exitCode, 0);
    const WavFile whole = ReadWav(path("truthful.wav"));
    ASSERT_EQ(whole.frames(), static_cast<std::uint64_t>(kHeld));
    for (const std::int32_t missing : {kShort, kMostPadded}) {
        SCOPED_TRACE(missing);
        const RunResult r = Qrb({"decode", withFrameCount("short.qrb", kHeld + missing), "-o", path("short.wav")});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const WavFile padded = ReadWav(path("short.wav"));
        ASSERT_EQ(padded.frames(), static_cast<std::uint64_t>(kHeld + missing));
        EXPECT_TRUE(std::equal(whole.samples.begin(), whole.samples.end(), padded.samples.begin()));
        EXPECT_TRUE(std::all_of(padded.samples.begin() + kHeld, padded.samples.end(), [](std::int16_t s) { return s == 0; }));
    }
    const std::string tooShort = withFrameCount("too-short.qrb", kHeld + kMostPadded + 1);
    const RunResult r = Qrb({"decode", tooShort, "-o", path("too-short.wav")});
    ExpectOneFailureLine(r, tooShort);
    EXPECT_NE(r.err.find("the frames hold 172800 of the 182017 sample frames"), std::string::npos) << r.err;
    EXPECT_FALSE(Exists(path("too-short.wav")));
}

}  // namespace
}  // namespace qrbtooltest
