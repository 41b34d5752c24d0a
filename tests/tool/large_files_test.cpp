// Files at the limits of what the host and the bit reader address, made
// sparse so that they take no room: past 4 GiB every command refuses the
// file with one line; data past the bit reader's 256 MiB reach is walked up
// to the reach and reported as not examined.
#include <filesystem>
#include <system_error>

#include "tool_fixture.h"

namespace qrbtooltest {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

class LargeFiles : public ToolTest {};

TEST_F(LargeFiles, EveryCommandRefusesAFileLargerThanFourGiB) {
    const std::string big = path("big.qrb");
    WriteFileBytes(big, ReadFileBytes(wrapped("l3-test45.bit")));
    std::error_code error;
    fs::resize_file(big, 0x100000001ull, error);
    if (error) GTEST_SKIP() << "no sparse file of 4 GiB here: " << error.message();
    const struct {
        const char* command;
        std::vector<std::string> args;
    } cases[] = {
        {"info", {"info", big}},
        {"verify", {"verify", big}},
        {"extract", {"extract", big, "-o", path("out.mp3")}},
        {"decode", {"decode", big, "-o", path("out.wav")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const RunResult r = Qrb(c.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
        EXPECT_NE(r.err.find("reach only 4 GiB"), std::string::npos) << r.err;
    }
    EXPECT_FALSE(Exists(path("out.mp3")));
    EXPECT_FALSE(Exists(path("out.wav")));
}

TEST_F(LargeFiles, DataBeyondTheBitReadersReachIsSaidToBeUnexamined) {
    const std::string qrb = wrapped("l3-test45.bit");
    const json small = infoJson(qrb);
    const std::string longer = path("longer.qrb");
    WriteFileBytes(longer, ReadFileBytes(qrb));
    // Zeros after the frames, to 300 MB of data.
    constexpr std::uintmax_t kDataBytes = 300u * 1000 * 1000;
    std::error_code error;
    fs::resize_file(longer, small["dataOffset"].get<std::uintmax_t>() + kDataBytes, error);
    if (error) GTEST_SKIP() << "no sparse file here: " << error.message();

    const json j = infoJson(longer);
    const json& m = j["mpeg"];
    EXPECT_TRUE(m["beyondReach"].get<bool>());
    EXPECT_EQ(m["examinedBytes"], 0x7FFFFFFF / 8);
    // The frames are those of the short file but the last, which zeros now
    // follow instead of the end of the data.
    EXPECT_EQ(m["frames"].get<std::uint64_t>() + 1, small["mpeg"]["frames"].get<std::uint64_t>());
    const RunResult text = Qrb({"info", longer});
    EXPECT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("were not examined (beyond the bit reader's reach)"), std::string::npos) << text.out;
}

// Another program cuts the input short while decode reads it through a
// mapped window: decode says so in one line, exits 1 and leaves no output.
// In one pass, which reads the input while it writes (in parts, the data
// of the parts ahead is read before their sound is written).
TEST_F(LargeFiles, AnInputCutShortWhileReadEndsInOneLine) {
    constexpr std::size_t kLongBytes = 9u * 1024 * 1024;
    const std::string qrb = longWrapped("l3-test45.bit", kLongBytes, "cut");
    const std::string wav = path("out.wav");
    const auto isPart = [](const fs::path& p) { return p.filename().string().rfind(".out.part", 0) == 0; };
    for (const auto& entry : fs::directory_iterator(dir_))
        if (isPart(entry.path())) fs::remove(entry.path());
    // Once decoded sound is reaching the output, the input loses its data.
    constexpr std::uintmax_t kDecodingBytes = 64 * 1024;
    const auto cutWhenWriting = [&]() {
        for (const auto& entry : fs::directory_iterator(dir_)) {
            std::error_code error;
            if (isPart(entry.path()) && fs::file_size(entry.path(), error) > kDecodingBytes && !error) {
                fs::resize_file(qrb, 0, error);
                return true;
            }
        }
        return false;
    };
    const RunResult r = RunQrb({"decode", qrb, "-o", wav, "--jobs", "1"}, cutWhenWriting);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    EXPECT_NE(r.err.find("cut short"), std::string::npos) << r.err;
    EXPECT_FALSE(Exists(wav));
    for (const auto& entry : fs::directory_iterator(dir_)) EXPECT_FALSE(isPart(entry.path())) << entry.path();
}

}  // namespace
}  // namespace qrbtooltest
