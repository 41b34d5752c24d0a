// Encode of a QRB file decodes it through the host's decoding stream in parts
// side by side: --jobs N writes the file --jobs 1 writes, byte for byte, and
// (for this build's program) its frames are those lame makes of mpg123 -w's
// decode of the same frames.
#include <string>
#include <vector>

#include "tool_fixture.h"

namespace qrbtooltest {

namespace {

// The bytes of an MPEG-1 Layer III frame at 128 kbit/s and 44100 Hz whose header is at p.
std::size_t FrameBytes128k(const std::uint8_t* p) { return 417 + ((p[2] >> 1) & 1); }

class ParallelEncode : public ToolTest {
protected:
    std::vector<std::uint8_t> encodeBytes(const std::string& qrb, const std::string& out, const std::string& jobs) {
        const RunResult r =
            Qrb({"encode", qrb, "-o", path(out), "--rate", "44100", "--bitrate", "128", "--jobs", jobs});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return ReadFileBytes(path(out));
    }
    // A QRB file of lame's frames of noise bursts.
    std::string burstsQrb(const std::string& tag, std::uint32_t rate, const std::vector<std::string>& lame) {
        const std::string wav = makeSound(tag + ".wav", {"--rate", std::to_string(rate), "--channels", "2",
                                                         "--seconds", "5", "--bursts", "1"});
        std::vector<std::string> args{"--quiet"};
        args.insert(args.end(), lame.begin(), lame.end());
        args.insert(args.end(), {wav, path(tag + ".mp3")});
        const RunResult l = qrbtooltest::Run(QRB_LAME, args);
        EXPECT_EQ(l.exitCode, 0) << l.err;
        const std::string qrb = path(tag + ".qrb");
        EXPECT_EQ(Qrb({"wrap", path(tag + ".mp3"), "-o", qrb}).exitCode, 0);
        return qrb;
    }
};

TEST_F(ParallelEncode, AQrbFileEncodedInPartsIsTheOnePassFileAndLamesFramesOfMpg123sDecode) {
    const struct {
        const char* tag;
        std::uint32_t rate;
        std::vector<std::string> lame;
    } cases[] = {
        {"cbr", 44100, {"-b", "128"}},          // MPEG-1 with an info frame: in parts
        {"vbr_no_tag", 48000, {"-V", "4", "-t"}},  // MPEG-1 without one: in parts
        {"low", 22050, {"-b", "64"}},           // MPEG-2: in one pass
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        const std::string qrb = burstsQrb(c.tag, c.rate, c.lame);
        const std::string tag = c.tag;
        const std::vector<std::uint8_t> one = encodeBytes(qrb, tag + "_1.qrb", "1");
        ASSERT_FALSE(one.empty());
        for (const std::string& jobs : PartJobCounts())
            EXPECT_TRUE(encodeBytes(qrb, tag + "_n.qrb", jobs) == one) << "--jobs " << jobs;

        // lame's own encode of mpg123's decode: the same frames but for the
        // info frame's tag, where the lame program records a replay gain.
        // Another build's decoder rounds apart from this machine's mpg123 by
        // a unit at places, and LAME's frames follow every unit: for this
        // build's program only.
        if (ProgramUnderTest() != QRB_PROGRAM) continue;
        const RunResult m = qrbtooltest::Run(QRB_MPG123, {"-q", "-w", path(tag + "_ref.wav"), path(tag + ".mp3")});
        ASSERT_EQ(m.exitCode, 0) << m.err;
        const RunResult l =
            qrbtooltest::Run(QRB_LAME, {"--quiet", "-b", "128", "--resample", "44.1", path(tag + "_ref.wav"), path(tag + "_ref.mp3")});
        ASSERT_EQ(l.exitCode, 0) << l.err;
        ASSERT_EQ(Qrb({"extract", path(tag + "_n.qrb"), "-o", path(tag + "_ours.mp3")}).exitCode, 0);
        const std::vector<std::uint8_t> ours = ReadFileBytes(path(tag + "_ours.mp3"));
        const std::vector<std::uint8_t> theirs = ReadFileBytes(path(tag + "_ref.mp3"));
        ASSERT_EQ(ours.size(), theirs.size());
        ASSERT_GT(ours.size(), 4u);
        const std::size_t info = FrameBytes128k(theirs.data());
        EXPECT_TRUE(std::equal(ours.begin() + info, ours.end(), theirs.begin() + info)) << "the frames after the info frame";
    }
}

}  // namespace

}  // namespace qrbtooltest
