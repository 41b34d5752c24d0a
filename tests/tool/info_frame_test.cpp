// qrb info and verify on a stream whose first frame is an info frame that
// records all, some or none of what LAME writes in it: the text and the
// JSON say what it records and nothing it does not, and verify judges the
// frame count only where there is one.
#include <algorithm>

#include "module/format/big_endian.h"
#include "tool_fixture.h"

namespace qrbtooltest {
namespace {

using json = nlohmann::json;

// LAME's info frame leads this stream: its tag at byte 36, the flags after
// it, then the frame count, byte count, table of contents and quality, and
// LAME's encoder information.
constexpr const char* kTaggedStream = "l3-nonstandard-sin1k0db_lame_vbrtag.bit";
constexpr std::size_t kFlagsAt = 40;
constexpr std::uint32_t kRecordsFrames = 1;

struct InfoFrameCase {
    const char* name;
    bool keepFlags;
    std::uint32_t flags;  // written instead of LAME's when keepFlags is false
    const char* textLine;
    bool recordsFrames, recordsDelay;
};

const InfoFrameCase kCases[] = {
    {"as LAME wrote it", true, 0,
     "the first is an info frame (128 kbit/s): 316 frames after it, encoder delay 576, padding 576", true, true},
    // The byte count that now follows the frame count begins with a zero
    // byte, where the encoder information would begin.
    {"a frame count alone", false, kRecordsFrames, "the first is an info frame (128 kbit/s): 316 frames after it",
     true, false},
    {"nothing recorded", false, 0, "the first is an info frame (128 kbit/s)", false, false},
};

class InfoFrameReport : public ToolTest {};

TEST_F(InfoFrameReport, TextAndJsonSayWhatTheInfoFrameRecords) {
    const std::vector<std::uint8_t> stream = ReadFileBytes(vector(kTaggedStream));
    for (const InfoFrameCase& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> data = stream;
        if (!c.keepFlags) StoreBe32(data.data() + kFlagsAt, c.flags);
        WriteFileBytes(path("tagged.mp3"), data);
        const std::string qrb = path("tagged.qrb");
        ASSERT_EQ(Qrb({"wrap", path("tagged.mp3"), "-o", qrb}).exitCode, 0);

        const RunResult text = Qrb({"info", qrb});
        ASSERT_EQ(text.exitCode, 0) << text.err;
        const std::vector<std::string> lines = Lines(text.out);
        const std::string wanted = std::string("                  ") + c.textLine;
        EXPECT_NE(std::find(lines.begin(), lines.end(), wanted), lines.end()) << text.out;

        const json info = infoJson(qrb)["mpeg"]["infoFrame"];
        ASSERT_TRUE(info.is_object()) << info.dump();
        EXPECT_EQ(info["bitRateKbps"], 128);
        EXPECT_EQ(info["recordedFrames"].is_null(), !c.recordsFrames) << info.dump();
        if (c.recordsFrames) {
            EXPECT_EQ(info["recordedFrames"], 316);
        }
        EXPECT_EQ(info["encoderDelay"].is_null(), !c.recordsDelay) << info.dump();
        EXPECT_EQ(info["encoderPadding"].is_null(), !c.recordsDelay) << info.dump();
        if (c.recordsDelay) {
            EXPECT_EQ(info["encoderDelay"], 576);
            EXPECT_EQ(info["encoderPadding"], 576);
        }
        const RunResult v = Qrb({"verify", qrb});
        EXPECT_EQ(v.exitCode, 0) << v.out;
        EXPECT_EQ(v.out, qrb + ": ok\n");
    }
}

}  // namespace
}  // namespace qrbtooltest
