// The host kit's streams used as they should not be: every call of a file
// stream that is not open is refused and changes nothing, a read stream
// cannot be written, a folder is no file to write, a file cut short under
// an open read stream reads as an error rather than as made-up bytes, and a
// memory stream written inside its bytes keeps the rest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "hostkit/core/file_stream.h"
#include "hostkit/core/host_results.h"
#include "hostkit/core/memory_stream.h"
#include "hostkit/core/stream_base.h"
#include "tests/support/fake_streams.h"
#include "tests/support/qrb_builder_import.h"
#include "tests/support/session_fixture.h"

namespace {

using hostkit::FileStream;
using Bytes = std::vector<std::uint8_t>;

class StreamMisuseTest : public qrbtest::StreamTest {};

TEST_F(StreamMisuseTest, AFileStreamThatIsNotOpenRefusesEveryCall) {
    const std::string path = qrbtest::ScratchPath("stream-misuse-closed.bin");
    qrbtest::WriteFileBytes(path, Bytes(16, 7));
    for (const FileStream::Mode mode : {FileStream::Mode::Read, FileStream::Mode::Write}) {
        auto* s = new FileStream(path, mode);
        std::uint8_t buffer[4] = {1, 2, 3, 4};
        std::uint32_t value = 0x5A5A5A5Au;
        std::uint32_t actual = 99;
        const struct {
            const char* name;
            std::function<KelResult()> call;
        } cases[] = {
            {"Read", [&] { return s->Read(buffer, sizeof(buffer), &actual); }},
            {"Write", [&] { return s->Write(buffer, sizeof(buffer), &actual); }},
            {"GetPosition", [&] { return s->GetPosition(&value); }},
            {"SetPosition", [&] { return s->SetPosition(0); }},
            {"GetEnd", [&] { return s->GetEnd(&value); }},
            {"Close", [&] { return s->Close(); }},
        };
        for (const auto& c : cases) {
            EXPECT_EQ(c.call(), hostkit::kResHostNotOpen) << c.name;
            EXPECT_EQ(value, 0x5A5A5A5Au) << c.name;
            EXPECT_EQ(buffer[0], 1) << c.name;
        }
        EXPECT_EQ(actual, 0u) << "a refused read or write said it moved bytes";
        auto reader = KelRef<HostStream>::Adopt(new hostkit::MemoryStream());
        EXPECT_EQ(s->openReader(reader), hostkit::kResHostNotOpen);
        EXPECT_EQ(reader, nullptr);
        // Flush of a stream never opened has nothing to write and fails nothing.
        EXPECT_EQ(s->Flush(), kResOk);
        s->Release();
    }
    EXPECT_EQ(qrbtest::ReadFileBytes(path), Bytes(16, 7)) << "a stream never opened changed the file";
}

TEST_F(StreamMisuseTest, EachKindOfStreamDoesOnlyWhatItsModeAllows) {
    const std::string path = qrbtest::ScratchPath("stream-misuse-modes.bin");
    qrbtest::WriteFileBytes(path, Bytes{1, 2, 3, 4, 5, 6});
    auto* reading = new FileStream(path, FileStream::Mode::Read);
    ASSERT_EQ(reading->Open(hostkit::kOpenRead, 0), kResOk);
    EXPECT_EQ(reading->Open(hostkit::kOpenRead, 0), kResAlreadyOpen);
    std::uint32_t actual = 99;
    EXPECT_EQ(reading->Write("xy", 2, &actual), hostkit::kResHostNotOpen) << "a read stream took a write";
    EXPECT_EQ(actual, 0u);
    reading->Release();
    EXPECT_EQ(qrbtest::ReadFileBytes(path), (Bytes{1, 2, 3, 4, 5, 6}));

    auto* writing = new FileStream(path, FileStream::Mode::Write);
    ASSERT_EQ(writing->Open(hostkit::kOpenWrite, 0), kResOk);
    auto reader = KelRef<HostStream>::Adopt(new hostkit::MemoryStream());
    EXPECT_EQ(writing->openReader(reader), kResNotImplemented);
    EXPECT_EQ(reader, nullptr);
    // A write of nothing is no write; a read of nothing from a write stream
    // reads nothing.
    EXPECT_EQ(writing->Write("", 0, &actual), kResOk);
    EXPECT_EQ(actual, 0u);
    std::uint8_t byte = 0x5A;
    EXPECT_EQ(writing->Read(&byte, 0, &actual), kResOk);
    EXPECT_EQ(byte, 0x5A);
    ASSERT_EQ(writing->Write("abc", 3, nullptr), kResOk);
    std::uint32_t end = 0;
    ASSERT_EQ(writing->GetEnd(&end), kResOk);
    EXPECT_EQ(end, 3u);
    ASSERT_EQ(writing->Close(), kResOk);
    writing->Release();
    EXPECT_EQ(qrbtest::ReadFileBytes(path), (Bytes{'a', 'b', 'c'}));
}

TEST_F(StreamMisuseTest, AFolderIsNoFileToReadOrWrite) {
    const std::string folder = qrbtest::ScratchPath("stream-misuse-folder");
    std::filesystem::create_directories(folder);
    for (const FileStream::Mode mode : {FileStream::Mode::Read, FileStream::Mode::Write}) {
        auto errorNote = std::make_shared<int>(-1);
        auto* s = new FileStream(folder, mode, errorNote);
        EXPECT_EQ(s->Open(mode == FileStream::Mode::Read ? hostkit::kOpenRead : hostkit::kOpenWrite, 0),
                  hostkit::kResHostIo);
        EXPECT_FALSE(s->isOpen());
        s->Release();
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder)) << "the folder was touched";
}

TEST_F(StreamMisuseTest, AFileCutShortUnderAReadStreamReadsAsAnError) {
    const std::string path = qrbtest::ScratchPath("stream-misuse-cut.bin");
    Bytes bytes(3 * FileStream::kReadBlockBytes);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
    qrbtest::WriteFileBytes(path, bytes);
    auto* s = new FileStream(path, FileStream::Mode::Read);
    // Mapped pages of a file cut short cannot be read at all: through blocks.
    s->disableMapping();
    ASSERT_EQ(s->Open(hostkit::kOpenRead, 0), kResOk);
    std::filesystem::resize_file(path, FileStream::kReadBlockBytes / 2);
    // A small read: what the shorter file holds, then the error for the rest.
    std::vector<std::uint8_t> buffer(FileStream::kReadBlockBytes);
    std::uint32_t actual = 0;
    const std::uint32_t wanted = FileStream::kReadBlockBytes / 2 + 16;
    EXPECT_EQ(s->Read(buffer.data(), wanted, &actual), hostkit::kResHostIo);
    EXPECT_EQ(actual, FileStream::kReadBlockBytes / 2);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + actual, bytes.begin()));
    // A read of a block or more past the new end gets nothing.
    ASSERT_EQ(s->SetPosition(FileStream::kReadBlockBytes), kResOk);
    EXPECT_EQ(s->Read(buffer.data(), FileStream::kReadBlockBytes, &actual), hostkit::kResHostIo);
    EXPECT_EQ(actual, 0u);
    s->Release();
}

TEST_F(StreamMisuseTest, AMemoryStreamWrittenInsideItsBytesKeepsTheRest) {
    auto* s = new hostkit::MemoryStream(Bytes{1, 2, 3, 4, 5});
    ASSERT_EQ(s->SetPosition(1), kResOk);
    ASSERT_EQ(s->Write("\x09\x08", 2, nullptr), kResOk);
    EXPECT_EQ(s->Write(nullptr, 0, nullptr), kResOk);
    EXPECT_EQ(s->position(), 3u);
    EXPECT_EQ(s->bytes(), (Bytes{1, 9, 8, 4, 5}));
    s->Release();
}

TEST(IoFailureCodes, EachNamedFailureMapsBackToItsErrorAndNoOtherDoes) {
    const struct {
        int error;
        KelResult code;
        int back;
    } cases[] = {
        {ENOSPC, hostkit::kResHostNoSpace, ENOSPC},
        {EFBIG, hostkit::kResHostFileTooBig, EFBIG},
        {EACCES, hostkit::kResHostIo, 0},
        {0, hostkit::kResHostIo, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hostkit::IoFailure(c.error), c.code) << c.error;
        EXPECT_EQ(hostkit::IoFailureError(c.code), c.back) << c.error;
    }
    EXPECT_EQ(hostkit::IoFailureError(kResOk), 0);
}

}  // namespace
