// Replays, through each fuzz target's body in the native build, the seed
// inputs its fuzzing starts from and every input that once broke it
// (regressions/TARGET/*).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fuzz/support/fuzz_target.h"
#include "tests/fuzz/support/seeds.h"

namespace {

namespace fs = std::filesystem;

// Non-fatal, so one broken invariant does not keep the remaining inputs from running.
void FailTest(const char* what) { ADD_FAILURE() << "fuzz invariant broken: " << what; }

// A target without a folder simply has no regressions. Subfolders and dot files are passed over,
// and the file's path becomes the seed's name so that a failure points at the file.
std::vector<qrbfuzz::Seed> Regressions(const std::string& target) {
    std::vector<qrbfuzz::Seed> found;
    const fs::path folder = fs::path(QRB_FUZZ_REGRESSIONS) / target;
    if (!fs::is_directory(folder)) return found;
    for (const fs::directory_entry& file : fs::directory_iterator(folder)) {
        if (!file.is_regular_file() || file.path().filename().string()[0] == '.') continue;
        std::ifstream in(file.path(), std::ios::binary);
        found.push_back({file.path().string(),
                         std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>())});
    }
    return found;
}

class FuzzReplay : public ::testing::TestWithParam<std::string> {};

TEST_P(FuzzReplay, SeedsAndRegressionsRunCleanThroughTheTarget) {
    const qrbfuzz::FuzzBody body = qrbfuzz::Find(GetParam());
    ASSERT_NE(body, nullptr);
    std::vector<qrbfuzz::Seed> inputs =
        qrbfuzz::MakeSeeds(GetParam(), {QRB_TEST_DATA, std::string(QRB_TEST_DATA) + "/vectors"});
    // Checked before the regressions are added; otherwise they could hide that no seeds were made.
    ASSERT_FALSE(inputs.empty()) << "no seed streams in " << QRB_TEST_DATA;
    for (qrbfuzz::Seed& regression : Regressions(GetParam())) inputs.push_back(std::move(regression));
    // Bodies report through this hook, since the test looks at no return value; it is cleared
    // after the loop.
    qrbfuzz::SetFailureHook(FailTest);
    for (const qrbfuzz::Seed& input : inputs) {
        SCOPED_TRACE(input.name);
        body(input.bytes.data(), input.bytes.size());
    }
    qrbfuzz::SetFailureHook(nullptr);
    RecordProperty("replayed", static_cast<int>(inputs.size()));
}

// The target's name becomes the test name's suffix, so names must be unique and hold only letters,
// digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::ValuesIn(qrbfuzz::Names()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// A regression kept under a name no target has would never be replayed.
TEST(FuzzRegressions, EveryFolderNamesATarget) {
    const fs::path root = QRB_FUZZ_REGRESSIONS;
    ASSERT_TRUE(fs::is_directory(root)) << root;
    for (const fs::directory_entry& target : fs::directory_iterator(root)) {
        // Loose files in the root are ignored; a folder must match a target's name, because
        // Regressions builds its path from that name.
        if (!target.is_directory()) continue;
        EXPECT_NE(qrbfuzz::Find(target.path().filename().string()), nullptr)
            << "no fuzz target named " << target.path().filename();
    }
}

}  // namespace
