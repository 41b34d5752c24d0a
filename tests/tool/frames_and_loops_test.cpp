// info --frames as text lists the frames --json lists, offset and size
// alike; info shows loop points as they stand, verify names those that
// stand the wrong way round, and a file whose loop points are in order
// passes.
#include <algorithm>
#include <cstdio>

#include "tool_fixture.h"

namespace qrbtooltest {
namespace {

using json = nlohmann::json;

class FramesAndLoops : public ToolTest {
protected:
    // The 32 kHz mono Layer II conformance stream in a QRB file with the given loop points.
    std::string withLoop(const std::string& name, std::uint32_t startMs, std::uint32_t endMs) {
        qrbtest::ImportQrbSpec spec;
        spec.sampleRate = 32000;
        spec.bitRate = 32000;
        spec.channels = 1;
        spec.frameCount = 56448;
        spec.loopStartMs = startMs;
        spec.loopEndMs = endMs;
        spec.data = ReadFileBytes(vector("l2-fl13.bit"));
        WriteFileBytes(path(name), qrbtest::BuildImportQrb(spec));
        return path(name);
    }
};

TEST_F(FramesAndLoops, TheTextFrameListIsTheJsonFrameList) {
    const std::string file = wrapped("l3-test45.bit");
    const RunResult text = Qrb({"info", "--frames", file});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    const RunResult machine = Qrb({"info", "--json", "--frames", file});
    ASSERT_EQ(machine.exitCode, 0) << machine.err;
    std::vector<std::string> expected;
    const json info = json::parse(machine.out);
    for (const json& f : info["frames"]) {
        char line[64];
        std::snprintf(line, sizeof(line), "    %10u %6u", f["offset"].get<unsigned>(), f["size"].get<unsigned>());
        expected.push_back(line);
    }
    ASSERT_GT(expected.size(), 1u);
    const std::vector<std::string> lines = Lines(text.out);
    const auto heading = std::find(lines.begin(), lines.end(), "  frames (offset in the data, size):");
    ASSERT_NE(heading, lines.end()) << text.out;
    EXPECT_EQ(std::vector<std::string>(heading + 1, lines.end()), expected);
}

TEST_F(FramesAndLoops, VerifyNamesALoopThatEndsBeforeItStarts) {
    const struct {
        const char* name;
        std::uint32_t startMs, endMs;
        const char* problem;  // null: verify passes
    } cases[] = {
        {"backwards.qrb", 500, 100, "loopStartMs 500 lies after loopEndMs 100"},
        {"in-order.qrb", 100, 500, nullptr},
        {"empty-loop.qrb", 300, 300, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = withLoop(c.name, c.startMs, c.endMs);
        // info shows the loop points as they stand, whichever way round.
        const RunResult text = Qrb({"info", file});
        ASSERT_EQ(text.exitCode, 0) << text.err;
        const std::vector<std::string> lines = Lines(text.out);
        for (const std::string& line : {"  loopStartMs     " + std::to_string(c.startMs) + " ms",
                                        "  loopEndMs       " + std::to_string(c.endMs) + " ms"})
            EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << "\n" << text.out;
        const RunResult r = Qrb({"verify", file});
        if (c.problem == nullptr) {
            EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
            continue;
        }
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(Lines(r.out), std::vector<std::string>{file + ": " + c.problem}) << r.err;
    }
}

}  // namespace
}  // namespace qrbtooltest
