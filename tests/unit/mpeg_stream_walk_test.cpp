// Frame walks over real MPEG audio streams, checked against the frame
// offsets and sizes that ffprobe reports for the same files.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kel/ref.h"
#include "module/bitstream/mpeg_frame.h"
#include "tests/support/fake_streams.h"
#include "tests/support/frame_list.h"
#include "tests/support/qrb_builder_import.h"
#include "tests/support/session_fixture.h"

namespace {

using hostkit::MemoryStream;
using Frame = std::pair<std::uint32_t, std::uint32_t>;  // byte offset, length in bytes


std::vector<Frame> ReadFrameList(const std::string& base) {
    std::vector<Frame> frames;
    for (const qrbtest::FrameEntry& f : qrbtest::ReadFrames(base)) frames.emplace_back(f.offset, f.size);
    return frames;
}

// Every frame the locator confirms, walking from byte 0 by nextFrameBit.
std::vector<Frame> Walk(const std::vector<std::uint8_t>& bytes) {
    auto s = KelRef<MemoryStream>::Adopt(new MemoryStream(bytes));
    CQrbBitReader r(s.get());
    MpegFrameHeader h{};
    std::vector<Frame> frames;
    while (LocateFrame(r, h) == kResOk) {
        const std::uint32_t start = h.frameStartBit / 8;
        const std::uint32_t next = static_cast<std::uint32_t>(h.nextFrameBit) / 8;
        EXPECT_EQ(h.frameStartBit % 8, 0u);
        EXPECT_GT(next, start);
        EXPECT_TRUE(next + 2 <= bytes.size() && bytes[next] == 0xFF && (bytes[next + 1] & 0xE0) == 0xE0)
            << "a confirmed frame has a sync word after it";
        frames.emplace_back(start, next - start);
        if (!r.SeekBit(h.nextFrameBit)) break;
    }
    return frames;
}

std::vector<std::string> StreamFiles() {
    std::vector<std::string> names;
    for (const char* folder : {"vectors", "mpeg"}) {
        for (const auto& entry : std::filesystem::directory_iterator(qrbtest::DataPath(folder))) {
            const std::string ext = entry.path().extension().string();
            if (ext == ".bit" || ext == ".mp3") names.push_back(std::string(folder) + "/" + entry.path().filename().string());
        }
    }
    return names;
}

class MpegStreamWalkTest : public qrbtest::StreamTest {};

TEST_F(MpegStreamWalkTest, ConfirmedFramesAgreeWithAnIndependentReading) {
    const std::vector<std::string> files = StreamFiles();
    ASSERT_FALSE(files.empty());
    for (const std::string& name : files) {
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> bytes = qrbtest::ReadFileBytes(qrbtest::DataPath(name));
        const std::vector<Frame> walked = Walk(bytes);
        const std::string base = std::filesystem::path(name).filename().string();
        const std::vector<Frame> listed = ReadFrameList(base);
        if (listed.size() < 2) continue;
        const std::set<Frame> walkedSet(walked.begin(), walked.end());
        // Every listed frame but the last (which nothing confirms) is found,
        // with the same length.
        for (std::size_t i = 0; i + 1 < listed.size(); ++i)
            EXPECT_TRUE(walkedSet.count(listed[i])) << "missing frame at " << listed[i].first << " size " << listed[i].second;
        // And the walk finds nothing else inside the listed span.
        const std::set<Frame> listedSet(listed.begin(), listed.end());
        for (const Frame& f : walked) {
            if (f.first >= listed.front().first && f.first <= listed.back().first) {
                EXPECT_TRUE(listedSet.count(f)) << "extra frame at " << f.first << " size " << f.second;
            }
        }
    }
}

// Truncated copies and copies behind junk: the walk ends, and every frame it
// confirms is followed by a sync word in the bytes it had.
TEST_F(MpegStreamWalkTest, TruncatedAndJunkPrefixedStreamsWalkSafely) {
    for (const char* name : {"vectors/l3-nonstandard-id3v2.bit", "vectors/l2-nonstandard-free_format.bit",
                             "vectors/l3-he_free.bit", "mpeg/m25_12000_joint_lametag.mp3", "vectors/l1-fl2.bit"}) {
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> bytes = qrbtest::ReadFileBytes(qrbtest::DataPath(name));
        ASSERT_FALSE(bytes.empty());
        for (std::size_t length = 0; length < bytes.size() && length < 6000; length += 61)
            Walk(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)));
        std::vector<std::uint8_t> junk(5000);
        std::uint32_t x = 12345;
        for (auto& b : junk) {
            x = x * 1103515245u + 12345u;
            b = static_cast<std::uint8_t>(x >> 24 | 0xE0);  // many sync-like bytes
        }
        const std::vector<Frame> plain = Walk(bytes);
        junk.insert(junk.end(), bytes.begin(), bytes.end());
        const std::vector<Frame> behindJunk = Walk(junk);
        // Once the walk is in step with the real frames it stays there.
        if (!plain.empty() && !behindJunk.empty()) {
            const Frame lastPlain{plain.back().first + 5000, plain.back().second};
            EXPECT_EQ(behindJunk.back(), lastPlain);
        }
    }
}

}  // namespace
