// qrb info on a file of the old header generation: the fields that
// generation does not have are null in --json and said to be missing in
// the text, and the sound's length is given in seconds.
#include <algorithm>

#include "tool_fixture.h"

namespace qrbtooltest {
namespace {

using json = nlohmann::json;

class OldGenerationInfo : public ToolTest {};

TEST_F(OldGenerationInfo, FieldsTheGenerationLacksAreSaidToBeMissing) {
    qrbtest::ImportQrbSpec spec;
    spec.version = 2;
    spec.sampleRate = 32000;
    spec.bitRate = 32000;
    spec.channels = 1;
    spec.frameCount = 56448;
    spec.data = ReadFileBytes(vector("l2-fl13.bit"));
    const std::string file = path("old.qrb");
    WriteFileBytes(file, qrbtest::BuildImportQrb(spec));

    const RunResult machine = Qrb({"info", "--json", file});
    ASSERT_EQ(machine.exitCode, 0) << machine.err;
    const json j = json::parse(machine.out);
    EXPECT_EQ(j["version"], 2);
    EXPECT_TRUE(j["codecClassId"].is_null());
    EXPECT_TRUE(j["notice"].is_null());

    const RunResult text = Qrb({"info", file});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    const std::vector<std::string> lines = Lines(text.out);
    const std::vector<std::string> wanted = {
        "  version         2",
        "  frameCount      56448 (1.764 s)",
        "  codecClassId    none (old generation)",
        "  notice          none (old generation)",
        "  anchors         0",
    };
    for (const std::string& line : wanted)
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << "\n" << text.out;
}

}  // namespace
}  // namespace qrbtooltest
