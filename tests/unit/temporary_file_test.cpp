// The host kit's temporary files, in a folder of their own (TMPDIR; TMP on
// Windows): each holds its own bytes while several are open, and none is
// left in the folder once closed. On POSIX they have no name at all.
#include "hostkit/core/temporary_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "hostkit/core/file_open.h"
#include "tests/support/session_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr int kOpenAtOnce = 3;
constexpr std::size_t kBytes = 70000;  // more than a stream's buffer

// An empty value removes the variable.
#if defined(_WIN32)
constexpr char kFolderVariable[] = "TMP";
void SetVariable(const std::string& value) { _putenv_s(kFolderVariable, value.c_str()); }
#else
constexpr char kFolderVariable[] = "TMPDIR";
void SetVariable(const std::string& value) {
    if (value.empty()) {
        unsetenv(kFolderVariable);
    } else {
        setenv(kFolderVariable, value.c_str(), 1);
    }
}
#endif

std::size_t FilesIn(const std::string& folder) {
    std::size_t n = 0;
    for (const auto& entry : fs::directory_iterator(folder)) n += entry.is_regular_file() ? 1 : 0;
    return n;
}

TEST(TemporaryFiles, EachHoldsItsOwnBytesAndNoneIsLeftOnceClosed) {
    const std::string folder = qrbtest::ScratchPath("temporary-files");
    fs::remove_all(folder);
    fs::create_directories(folder);
    const char* before = std::getenv(kFolderVariable);
    const std::string kept = before != nullptr ? before : "";
    SetVariable(folder);
    EXPECT_EQ(fs::path(hostkit::TemporaryFolder()).filename(), fs::path(folder).filename());

    std::vector<std::FILE*> files;
    for (int i = 0; i < kOpenAtOnce; ++i) {
        std::FILE* f = hostkit::OpenTemporaryFile();
        ASSERT_NE(f, nullptr) << i;
        files.push_back(f);
        const std::vector<unsigned char> bytes(kBytes, static_cast<unsigned char>('a' + i));
        EXPECT_EQ(hostkit::WriteToCFile(f, bytes.data(), bytes.size()), 0) << i;
    }
#if defined(_WIN32)
    EXPECT_EQ(FilesIn(folder), static_cast<std::size_t>(kOpenAtOnce));
#else
    EXPECT_EQ(FilesIn(folder), 0u) << "unnamed files";
#endif
    for (int i = 0; i < kOpenAtOnce; ++i) {
        std::FILE* f = files[static_cast<std::size_t>(i)];
        ASSERT_EQ(std::fseek(f, 0, SEEK_SET), 0);
        std::vector<unsigned char> back(kBytes + 1);
        EXPECT_EQ(std::fread(back.data(), 1, back.size(), f), kBytes) << i;
        back.resize(kBytes);
        EXPECT_EQ(back, std::vector<unsigned char>(kBytes, static_cast<unsigned char>('a' + i))) << i;
        std::fclose(f);
    }
    EXPECT_EQ(FilesIn(folder), 0u);

    SetVariable(kept);
}

}  // namespace
