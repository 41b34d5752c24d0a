// The host kit's write stream when the system refuses bytes (here a file
// size limit): the Write, Flush or Close that finds the bytes lost fails with
// the code for it, every later one fails the same way, and the error is
// noted for the one who named the file.
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "hostkit/core/file_stream.h"
#include "hostkit/core/host_results.h"
#include "hostkit/core/stream_base.h"
#include "kel/ref.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/qrb_builder_import.h"
#include "tests/support/session_fixture.h"

namespace {

using hostkit::FileStream;

constexpr std::uint32_t kLimitBytes = 3 * FileStream::kWriteBlockBytes + 100;

struct WriteCase {
    const char* name;
    std::uint32_t piece;  // bytes per Write
    std::uint32_t total;  // bytes written in all, a multiple of piece
    bool fits;            // the file stays within the limit
};

void PrintTo(const WriteCase& c, std::ostream* out) { *out << c.name; }

const WriteCase kCases[] = {
    {"DirectWritesWithinTheLimit", FileStream::kWriteBlockBytes, 3 * FileStream::kWriteBlockBytes, true},
    {"GatheredWritesWithinTheLimit", 128, 3 * FileStream::kWriteBlockBytes, true},
    {"DirectWritesPastTheLimit", FileStream::kWriteBlockBytes, 5 * FileStream::kWriteBlockBytes, false},
    {"OneDirectWriteAcrossTheLimit", 4 * FileStream::kWriteBlockBytes, 4 * FileStream::kWriteBlockBytes, false},
    {"GatheredWritesPastTheLimit", 128, 5 * FileStream::kWriteBlockBytes, false},
    {"GatheredWritesJustPastTheLimit", 128, 3 * FileStream::kWriteBlockBytes + 256, false},
};

class FileStreamFailuresTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(FileStreamFailuresTest, BytesThatCannotBeWrittenFailTheStreamFromThenOn) {
    const WriteCase c = GetParam();
    const std::string path = qrbtest::ScratchPath(std::string("limited_") + c.name + ".bin");
    auto note = std::make_shared<int>(-1);
    auto s = KelRef<FileStream>::Adopt(new FileStream(path, FileStream::Mode::Write, note));
    ASSERT_EQ(s->Open(hostkit::kOpenWrite, 0), kResOk);
    EXPECT_EQ(*note, 0) << "Open starts the note afresh";
    const std::vector<std::uint8_t> piece(c.piece, 0x5A);
    bool failed = false;
    {
        qrbtest::FileSizeLimit limit(kLimitBytes);
        if (!limit.holds()) GTEST_SKIP() << "no file size limit on this system";
        for (std::uint32_t done = 0; done < c.total; done += c.piece) {
            const KelResult r = s->Write(piece.data(), c.piece, nullptr);
            if (failed) {
                EXPECT_EQ(r, hostkit::kResHostFileTooBig) << "a Write after a lost one at " << done;
            }
            if (r != kResOk) {
                EXPECT_EQ(r, hostkit::kResHostFileTooBig);
                failed = true;
            }
        }
        const KelResult flushed = s->Flush();
        if (failed) {
            EXPECT_EQ(flushed, hostkit::kResHostFileTooBig);
        }
        failed = failed || flushed != kResOk;
        EXPECT_EQ(s->Close(), failed ? hostkit::kResHostFileTooBig : kResOk);
    }
    EXPECT_EQ(failed, !c.fits);
    EXPECT_EQ(*note, c.fits ? 0 : EFBIG);
    if (c.fits) {
        EXPECT_EQ(qrbtest::ReadFileBytes(path).size(), c.total);
    }
}

INSTANTIATE_TEST_SUITE_P(Limits, FileStreamFailuresTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

// A file that cannot be made: Open fails and the note says why.
TEST(FileStreamOpenFailures, AFileThatCannotBeMadeNotesWhy) {
    const std::string path = qrbtest::ScratchPath("no_such_folder/file.bin");
    auto note = std::make_shared<int>(0);
    auto s = KelRef<FileStream>::Adopt(new FileStream(path, FileStream::Mode::Write, note));
    EXPECT_EQ(s->Open(hostkit::kOpenWrite, 0), hostkit::kResHostNotFound);
    EXPECT_EQ(*note, ENOENT);
}

}  // namespace
