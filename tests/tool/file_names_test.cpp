// File names beyond ASCII, as any script holds them: every command reads and
// writes files so named (under wine too, where nothing but the wide calls
// carries them to the system).
#include <filesystem>

#include "tool_fixture.h"

namespace qrbtooltest {
namespace {

namespace fs = std::filesystem;

constexpr char kLatinQrb[] = "Gr\xC3\xBC\xC3\x9F" "e caf\xC3\xA9.qrb";      // Grüße café.qrb
constexpr char kJapaneseWav[] = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.wav";  // 日本語.wav

class FileNames : public ToolTest {};

TEST_F(FileNames, EveryCommandReadsAndWritesFilesOfSuchNames) {
    const std::string wav = makeSound(kJapaneseWav, {"--cue", "0:start"});
    const std::string qrb = path(kLatinQrb);
    RunResult r = Qrb({"encode", wav, "-o", qrb});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Lines(Qrb({"info", qrb}).out).at(0), qrb);
    ASSERT_EQ((r = Qrb({"anchors", qrb, "--add", "1=caf\xC3\xA9"})).exitCode, 0) << r.err;
    const nlohmann::json j = infoJson(qrb);
    ASSERT_EQ(j["anchors"].size(), 2u) << j.dump();
    EXPECT_EQ(j["anchors"][1]["label"], "caf\xC3\xA9");

    // Each output of its own name beside the input, the input left as it was.
    const std::vector<std::uint8_t> encoded = ReadFileBytes(qrb);
    const struct {
        const char* command;
        std::string input;
        std::string output;
    } cases[] = {
        {"decode", qrb, path(kJapaneseWav).insert(path(kJapaneseWav).size() - 4, " decoded")},
        {"encode", wav, path("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.qrb")},
        {"plot", qrb, path("Gr\xC3\xBC\xC3\x9F" "e caf\xC3\xA9.png")},
        {"plot", qrb, path("Gr\xC3\xBC\xC3\x9F" "e caf\xC3\xA9.svg")},
        {"extract", qrb, path("Gr\xC3\xBC\xC3\x9F" "e caf\xC3\xA9.mp3")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command + (" " + c.output));
        r = Qrb({c.command, c.input, "-o", c.output});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(fs::is_regular_file(fs::u8path(c.output)));
        EXPECT_GT(fs::file_size(fs::u8path(c.output)), 0u);
    }
    EXPECT_EQ(ReadFileBytes(qrb), encoded);
    const WavFile decoded = ReadWav(cases[0].output);
    // Decode writes the labels as UTF-8, decoded from the code page.
    EXPECT_EQ(decoded.labels, (std::vector<std::string>{"start", "caf\xC3\xA9"}));
    EXPECT_EQ(infoJson(cases[1].output)["anchors"].size(), 1u);
}

}  // namespace
}  // namespace qrbtooltest
