// Streams whose frames change their layer, sample rate or channel count:
// info says what is mixed; verify flags what the decoder cannot play (a
// change of rate or channels) and passes what it can (a change of layer);
// repair keeps every frame and says what it cannot make true.
#include "tool_fixture.h"

namespace qrbtooltest {
namespace {

class MixedFrames : public ToolTest {};

struct MixedCase {
    const char* name;
    std::vector<const char*> streams;  // one after the other
    const char* infoLine;
    const char* problem;  // verify's and repair's line; none when it plays
};

const MixedCase kMixed[] = {
    {"layers", {"l3-he_32khz.bit", "l2-fl13.bit"}, "MPEG-1 Layer mixed, 32000 Hz, mono", nullptr},
    {"sample rates", {"l3-nonstandard-he_44_48khz.bit"}, "MPEG-1 Layer 3, mixed Hz, mono",
     "the frames change their sample rate"},
    {"channels", {"l2-fl13.bit", "l1-fl1.bit"}, "MPEG-1 Layer mixed, 32000 Hz, mixed channels",
     "the frames change their channel count"},
};

TEST_F(MixedFrames, InfoSaysWhatIsMixedAndVerifyFlagsWhatCannotPlay) {
    for (const MixedCase& c : kMixed) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> stream;
        for (const char* name : c.streams) {
            const std::vector<std::uint8_t> part = ReadFileBytes(vector(name));
            stream.insert(stream.end(), part.begin(), part.end());
        }
        WriteFileBytes(path("mixed.mp3"), stream);
        const std::string qrb = path("mixed.qrb");
        ASSERT_EQ(Qrb({"wrap", path("mixed.mp3"), "-o", qrb}).exitCode, 0);
        const RunResult info = Qrb({"info", qrb});
        EXPECT_NE(info.out.find(c.infoLine), std::string::npos) << info.out;

        const RunResult verify = Qrb({"verify", qrb});
        const int decoded = Qrb({"decode", qrb, "-o", path("mixed.wav")}).exitCode;
        const RunResult repair = Qrb({"repair", qrb, "-o", path("repaired.qrb")});
        ASSERT_EQ(repair.exitCode, 0) << repair.err;
        ASSERT_EQ(Qrb({"extract", path("repaired.qrb"), "-o", path("frames.mp3")}).exitCode, 0);
        EXPECT_EQ(ReadFileBytes(path("frames.mp3")), stream) << "repair keeps every frame";
        if (c.problem == nullptr) {
            EXPECT_EQ(verify.exitCode, 0) << verify.out;
            EXPECT_EQ(decoded, 0);
            EXPECT_EQ(repair.out, qrb + ": nothing to repair\n");
        } else {
            EXPECT_EQ(verify.exitCode, 1);
            EXPECT_EQ(verify.out, qrb + ": " + c.problem + "\n");
            EXPECT_EQ(decoded, 1) << "what verify flags, decode refuses";
            EXPECT_NE(repair.out.find(qrb + ": " + c.problem), std::string::npos) << repair.out;
        }
    }
}

}  // namespace
}  // namespace qrbtooltest
