// The host kit's file stream on both of its read paths (a mapped window and
// blocks) across the window's edge, and its gathered writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hostkit/core/file_stream.h"
#include "hostkit/core/stream_base.h"
#include "kel/ref.h"
#include "tests/support/fake_streams.h"
#include "tests/support/qrb_builder_import.h"
#include "tests/support/session_fixture.h"

namespace {

using hostkit::FileStream;
using Bytes = std::vector<std::uint8_t>;

Bytes Pattern(std::size_t n, std::uint32_t salt) {
    Bytes bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>((i * 167u + (i >> 11) + salt) & 0xFF);
    return bytes;
}

std::string WriteFile(const std::string& name, const Bytes& bytes) {
    const std::string path = qrbtest::ScratchPath(name);
    qrbtest::WriteFileBytes(path, bytes);
    return path;
}


class FileStreamPathsTest : public qrbtest::StreamTest, public ::testing::WithParamInterface<bool> {};

// A reader going forward in frame-sized reads through the window's edge,
// then jumping back over it, and reads that span it.
TEST_P(FileStreamPathsTest, ReadsAcrossTheWindowsEdgeGiveTheFileBytes) {
    const bool mapped = GetParam();
    const std::uint32_t window = FileStream::kMapWindowBytes;
    const std::uint32_t block = FileStream::kReadBlockBytes;
    const Bytes bytes = Pattern(window + 3 * block + 77, mapped ? 3 : 4);
    const std::string path = WriteFile(mapped ? "paths_mapped.bin" : "paths_blocks.bin", bytes);
    auto s = KelRef<FileStream>::Adopt(new FileStream(path, FileStream::Mode::Read));
    if (!mapped) s->disableMapping();
    ASSERT_EQ(s->Open(hostkit::kOpenRead, 0), kResOk);
#if !defined(_WIN32)
    EXPECT_EQ(s->mapped(), mapped);
#endif
    const std::uint32_t size = static_cast<std::uint32_t>(bytes.size());
    const auto check = [&](std::uint32_t position, std::uint32_t count) {
        ASSERT_EQ(s->SetPosition(position), kResOk) << position;
        Bytes got(count, 0xEE);
        std::uint32_t actual = 0;
        const KelResult r = s->Read(got.data(), count, &actual);
        const std::uint32_t expected = std::min(count, size - position);
        EXPECT_EQ(r, expected < count ? kResEndOfData : kResOk) << position << " " << count;
        ASSERT_EQ(actual, expected) << position << " " << count;
        ASSERT_TRUE(std::equal(got.begin(), got.begin() + actual, bytes.begin() + position)) << position << " " << count;
    };
    // Forward in 4,096-byte reads from before the edge to the end.
    const std::uint32_t frame = 4096;
    for (std::uint32_t at = window - 5 * frame - 13; at < size; at += frame) check(at, frame);
    const struct {
        std::uint32_t position;
        std::uint32_t count;
    } jumps[] = {
        {window - 1, 2},         {10, 100},           {window, frame},          {window - block, 2 * block},
        {window - 3, 1u << 20},  {size - 9, frame},   {0, size},                {window + 1, 1},
        {window - frame, frame}, {size - 1, 1},       {window / 2, window},
    };
    for (const auto& j : jumps) check(j.position, j.count);
}

INSTANTIATE_TEST_SUITE_P(ReadPaths, FileStreamPathsTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Mapped" : "Blocks"; });

class FileStreamWritesTest : public qrbtest::StreamTest {};

// Small writes gathered, large ones straight to the file, a patch further
// back (as a writer fills in its header last), reads in between: the file
// ends up as the writes say, and reads see what was written before them.
TEST_F(FileStreamWritesTest, GatheredAndDirectWritesLandWhereTheyWereAimed) {
    const std::string path = qrbtest::ScratchPath("gathered_writes.bin");
    auto s = KelRef<FileStream>::Adopt(new FileStream(path, FileStream::Mode::Write));
    ASSERT_EQ(s->Open(hostkit::kOpenWrite, 0), kResOk);
    Bytes model;
    const auto write = [&](std::uint32_t position, const Bytes& data) {
        ASSERT_EQ(s->SetPosition(position), kResOk) << position;
        std::uint32_t actual = 0;
        ASSERT_EQ(s->Write(data.data(), static_cast<std::uint32_t>(data.size()), &actual), kResOk);
        EXPECT_EQ(actual, data.size());
        if (model.size() < position + data.size()) model.resize(position + data.size());
        std::copy(data.begin(), data.end(), model.begin() + position);
    };
    const std::uint32_t block = FileStream::kWriteBlockBytes;
    write(0, Pattern(324, 1));
    write(324, Pattern(36, 2));
    write(360, Pattern(3 * block + 5, 3));
    write(360 + 3 * block + 5, Pattern(block - 1, 4));
    write(360 + 4 * block + 4, Pattern(10, 5));
    write(4, Pattern(8, 6));  // a patch further back, while bytes are gathered
    write(static_cast<std::uint32_t>(model.size()), Pattern(block / 2, 7));

    // Reads of a write stream see every write before them.
    ASSERT_EQ(s->SetPosition(0), kResOk);
    Bytes back(model.size());
    std::uint32_t actual = 0;
    ASSERT_EQ(s->Read(back.data(), static_cast<std::uint32_t>(back.size()), &actual), kResOk);
    EXPECT_EQ(back, model);
    std::uint32_t end = 0;
    ASSERT_EQ(s->GetEnd(&end), kResOk);
    EXPECT_EQ(end, model.size());
    write(static_cast<std::uint32_t>(model.size()), Pattern(3, 8));
    ASSERT_EQ(s->Close(), kResOk);
    EXPECT_EQ(qrbtest::ReadFileBytes(path), model);
}

}  // namespace
