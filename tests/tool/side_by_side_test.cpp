// Encodes run side by side, as a batch recipe runs them: each has a
// temporary file of its own, so all succeed and give the same bytes.
#include "tool_fixture.h"

namespace qrbtooltest {
namespace {

constexpr int kSideBySide = 24;

class SideBySide : public ToolTest {};

TEST_F(SideBySide, EncodesOfOneSourceAllSucceedWithTheSameBytes) {
    const std::string wav = makeSound("source.wav", {"--cue", "0:start"});
    std::vector<std::vector<std::string>> runs;
    for (int i = 0; i < kSideBySide; ++i) runs.push_back({"encode", wav, "-o", path("out" + std::to_string(i) + ".qrb")});
    const std::vector<RunResult> results = RunQrbSideBySide(runs);
    ASSERT_EQ(results.size(), runs.size());
    const std::vector<std::uint8_t> first = ReadFileBytes(runs[0][3]);
    EXPECT_FALSE(first.empty());
    for (int i = 0; i < kSideBySide; ++i) {
        SCOPED_TRACE("encode " + std::to_string(i));
        EXPECT_EQ(results[i].exitCode, 0) << results[i].err;
        EXPECT_EQ(ReadFileBytes(runs[i][3]), first);
    }
}

}  // namespace
}  // namespace qrbtooltest
