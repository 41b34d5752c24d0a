// Replays every input that once broke a fuzz target (regressions/TARGET/*)
// through the same target body, in the native build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz_target.h"

namespace {

namespace fs = std::filesystem;

void FailTest(const char* what) { ADD_FAILURE() << "fuzz invariant broken: " << what; }

TEST(FuzzRegressions, EveryFixtureRunsCleanThroughItsTarget) {
    qrbfuzz::SetFailureHook(FailTest);
    const fs::path root = QRB_FUZZ_REGRESSIONS;
    ASSERT_TRUE(fs::is_directory(root)) << root;
    std::size_t replayed = 0;
    for (const fs::directory_entry& target : fs::directory_iterator(root)) {
        if (!target.is_directory()) continue;
        const std::string name = target.path().filename().string();
        const qrbfuzz::FuzzBody body = qrbfuzz::Find(name);
        ASSERT_NE(body, nullptr) << "no fuzz target named " << name;
        for (const fs::directory_entry& file : fs::directory_iterator(target.path())) {
            if (!file.is_regular_file() || file.path().filename().string()[0] == '.') continue;
            SCOPED_TRACE(file.path().string());
            std::ifstream in(file.path(), std::ios::binary);
            const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            body(bytes.data(), bytes.size());
            ++replayed;
        }
    }
    qrbfuzz::SetFailureHook(nullptr);
    RecordProperty("replayed", static_cast<int>(replayed));
    if (replayed == 0) GTEST_SKIP() << "no regression fixtures yet";
}

}  // namespace
