// The host kit's file stream: reads through its block after any positioning,
// the end of the file, reopening and injected faults.
#include "hostkit/core/file_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hostkit/core/host_results.h"
#include "hostkit/core/memory_stream.h"
#include "hostkit/core/stream_base.h"
#include "kel/ref.h"
#include "tests/support/fake_streams.h"
#include "tests/support/qrb_builder_import.h"
#include "tests/support/session_fixture.h"

namespace {

using hostkit::FaultKind;
using hostkit::Faults;
using hostkit::FileStream;
using Bytes = std::vector<std::uint8_t>;

class FileStreamTest : public qrbtest::StreamTest {};

// The factor 131 is odd, so 256 neighbouring bytes all differ, and i >> 9 moves the values on by
// one every 512 bytes: with salt 0, byte 0 is 0 and byte 512 is 1. Data taken from the wrong
// 512-byte stretch nearby therefore shows up.
Bytes Pattern(std::size_t n, std::uint32_t salt) {
    Bytes bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>((i * 131u + (i >> 9) + salt) & 0xFF);
    return bytes;
}

// The same name gives the same path, which the reopening test relies on to replace a file's bytes.
std::string WriteFile(const std::string& name, const Bytes& bytes) {
    const std::string path = qrbtest::ScratchPath(name);
    qrbtest::WriteFileBytes(path, bytes);
    return path;
}

// A new read stream on the file, opened; the caller holds the reference.
FileStream* OpenRead(const std::string& path) {
    auto* s = new FileStream(path, FileStream::Mode::Read);
    // EXPECT, since ASSERT cannot be used in a function that returns a value; a stream that failed
    // to open is still returned.
    EXPECT_EQ(s->Open(hostkit::kOpenRead, 0), kResOk);
    return s;
}

// Jumps back and forth by small and large steps, reads smaller and larger
// than the block, up to and past the end.
TEST_F(FileStreamTest, ReadsAfterAnyPositioningGiveTheFileBytes) {
    const std::uint32_t block = FileStream::kReadBlockBytes;
    const Bytes bytes = Pattern(3 * block + 1234, 7);
    auto s = KelRef<FileStream>::Adopt(OpenRead(WriteFile("file_stream_reads.bin", bytes)));
    const std::uint32_t size = static_cast<std::uint32_t>(bytes.size());
    // The steps share one stream, so each begins with whatever the one before left loaded; their
    // order is part of the test. {block - 10, 20} crosses a block's edge, {size, 10} starts at the
    // very end.
    const struct {
        std::uint32_t position;
        std::uint32_t count;
    } steps[] = {
        {0, 4096},         {4100, 4096},         {417, 4096},         {block - 10, 20},  {block - 1, 1},
        {5, block + 100},  {2 * block + 3, 10},  {block + 1, block},  {size - 5, 4096}, {size, 10},
        {100, 3 * block},  {size - block, block}, {0, size},           {3, 1},            {2 * block, 1},
    };
    for (const auto& step : steps) {
        ASSERT_EQ(s->SetPosition(step.position), kResOk) << step.position;
        Bytes got(step.count, 0xEE);
        // Starts at 99 because the step at the end expects 0: a Read that left the count unset
        // would otherwise pass there.
        std::uint32_t actual = 99;
        const KelResult r = s->Read(got.data(), step.count, &actual);
        // No step starts past size, so the subtraction cannot wrap. {size - 5, 4096} expects 5
        // bytes and the end-of-data code, while {size - block, block} ends exactly at the end and
        // expects kResOk.
        const std::uint32_t expected = std::min(step.count, size - step.position);
        EXPECT_EQ(r, expected < step.count ? kResEndOfData : kResOk) << step.position << " " << step.count;
        // Must stop here on a mismatch: the loop below indexes both buffers by actual.
        ASSERT_EQ(actual, expected) << step.position << " " << step.count;
        for (std::uint32_t i = 0; i < actual; ++i)
            ASSERT_EQ(got[i], bytes[step.position + i]) << "byte " << step.position + i;
        std::uint32_t position = 0;
        ASSERT_EQ(s->GetPosition(&position), kResOk);
        // The position moves by the bytes delivered, not by those asked for: after {size - 5,
        // 4096} it is size.
        EXPECT_EQ(position, step.position + actual);
    }
    // Reads one after another continue where the last ended.
    ASSERT_EQ(s->SetPosition(block - 3), kResOk);
    // Four reads with no positioning between them, at block - 3, + 4, + 11 and + 18; the first
    // takes three bytes before the edge and four after it.
    for (std::uint32_t at = block - 3; at < block + 20; at += 7) {
        std::uint8_t got[7];
        std::uint32_t actual = 0;
        ASSERT_EQ(s->Read(got, 7, &actual), kResOk);
        for (std::uint32_t i = 0; i < 7; ++i) ASSERT_EQ(got[i], bytes[at + i]) << at + i;
    }
}

TEST_F(FileStreamTest, APositionPastTheEndIsRefusedAndChangesNothing) {
    const Bytes bytes = Pattern(1000, 3);
    auto s = KelRef<FileStream>::Adopt(OpenRead(WriteFile("file_stream_end.bin", bytes)));
    ASSERT_EQ(s->SetPosition(600), kResOk);
    // One past the 1000 bytes; position 1000 itself would be accepted, as the {size, 10} step
    // above shows.
    EXPECT_EQ(s->SetPosition(1001), kResEndOfData);
    std::uint8_t got = 0;
    std::uint32_t actual = 0;
    ASSERT_EQ(s->Read(&got, 1, &actual), kResOk);
    // Byte 600 is 12 and byte 0 is 3, so a refused call that went back to the start would be
    // noticed.
    EXPECT_EQ(got, bytes[600]);
}

// Closing drops the block: a file rewritten between two opens reads anew.
TEST_F(FileStreamTest, ReopeningReadsTheFileAsItIsNow) {
    const std::string path = WriteFile("file_stream_reopen.bin", Pattern(5000, 1));
    auto s = KelRef<FileStream>::Adopt(OpenRead(path));
    Bytes got(100);
    std::uint32_t actual = 0;
    ASSERT_EQ(s->Read(got.data(), 100, &actual), kResOk);
    ASSERT_EQ(s->Close(), kResOk);
    // Same length, other salt: every byte differs from the old one by 98, so any stale byte fails
    // the comparison.
    const Bytes rewritten = Pattern(5000, 99);
    WriteFile("file_stream_reopen.bin", rewritten);
    ASSERT_EQ(s->Open(hostkit::kOpenRead, 0), kResOk);
    // No SetPosition after the second Open, so this also checks that reopening starts at byte 0
    // and not at 100, where the first Read ended.
    ASSERT_EQ(s->Read(got.data(), 100, &actual), kResOk);
    EXPECT_EQ(Bytes(got.begin(), got.end()), Bytes(rewritten.begin(), rewritten.begin() + 100));
}

TEST_F(FileStreamTest, InjectedReadFaultsStillApply) {
    const Bytes bytes = Pattern(10000, 5);
    auto s = KelRef<FileStream>::Adopt(OpenRead(WriteFile("file_stream_faults.bin", bytes)));
    Bytes got(4096);
    std::uint32_t actual = 0;
    // Reads the start of the file beforehand, so that the faults below are tested on bytes the
    // stream may already hold.
    ASSERT_EQ(s->Read(got.data(), 4096, &actual), kResOk);
    ASSERT_EQ(s->SetPosition(10), kResOk);
    Faults::instance().failCall(1, FaultKind::Fail, hostkit::kResInjected, "HostStream::Read");
    EXPECT_EQ(s->Read(got.data(), 100, &actual), hostkit::kResInjected);
    // actual still held 4096 from the Read before, so the failing call has to set it to 0 itself.
    EXPECT_EQ(actual, 0u);
    // Arming again restarts the count, so call 1 is the next Read.
    Faults::instance().failCall(1, FaultKind::Short, hostkit::kResInjected, "HostStream::Read");
    // A short fault delivers half of what was asked, 50 of 100 bytes, and reports it like the end
    // of the file.
    EXPECT_EQ(s->Read(got.data(), 100, &actual), kResEndOfData);
    ASSERT_EQ(actual, 50u);
    // Starting at byte 10 shows that the failed Read before it did not move the position.
    EXPECT_EQ(Bytes(got.begin(), got.begin() + 50), Bytes(bytes.begin() + 10, bytes.begin() + 60));
}

// A reader made from a read stream reads the file on its own: it stays
// open when the stream it was made from is closed and released. A write
// stream, or a closed one, makes none.
TEST_F(FileStreamTest, AReaderOfItsOwnOutlivesTheStreamItWasMadeFrom) {
    const Bytes bytes = Pattern(FileStream::kReadBlockBytes + 999, 3);
    const std::string path = WriteFile("file_stream_own_reader.bin", bytes);
    for (const bool mapped : {true, false}) {
        SCOPED_TRACE(mapped);
        auto* s = new FileStream(path, FileStream::Mode::Read);
        if (!mapped) s->disableMapping();
        ASSERT_EQ(s->Open(hostkit::kOpenRead, 0), kResOk);
        KelRef<HostStream> reader;
        ASSERT_EQ(s->openReader(reader), kResOk);
        ASSERT_EQ(s->Close(), kResOk);
        // Gives up the test's own reference, held as a raw pointer so that it can end here; s must
        // not be used after this.
        s->Release();
        // Ten bytes more than the file, read from position 5: the Read asks for 15 more than
        // remain and has to end with size - 5.
        Bytes got(bytes.size() + 10);
        std::uint32_t count = 0;
        ASSERT_EQ(reader->SetPosition(5), kResOk);
        EXPECT_EQ(reader->Read(got.data(), static_cast<std::uint32_t>(got.size()), &count), kResEndOfData);
        ASSERT_EQ(count, bytes.size() - 5);
        EXPECT_TRUE(std::equal(bytes.begin() + 5, bytes.end(), got.begin()));
        std::uint32_t end = 0;
        ASSERT_EQ(reader->GetEnd(&end), kResOk);
        EXPECT_EQ(end, bytes.size());
    }
    auto closed = KelRef<FileStream>::Adopt(new FileStream(path, FileStream::Mode::Read));
    // Holds a stream beforehand, so the null check below proves that a refused openReader empties
    // the reference it was given.
    auto none = KelRef<HostStream>::Adopt(new hostkit::MemoryStream());
    EXPECT_EQ(closed->openReader(none), hostkit::kResHostNotOpen);
    EXPECT_EQ(none, nullptr);
    auto written = KelRef<FileStream>::Adopt(new FileStream(qrbtest::ScratchPath("file_stream_own_reader.out"),
                                                            FileStream::Mode::Write));
    // Opened first, so that the refusal is about the write mode and not the kResHostNotOpen of the
    // case above.
    ASSERT_EQ(written->Open(hostkit::kOpenWrite, 0), kResOk);
    // Filled again, as the refusal before left it null.
    none.adopt(new hostkit::MemoryStream());
    EXPECT_EQ(written->openReader(none), kResNotImplemented);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(written->Close(), kResOk);
}

}  // namespace
