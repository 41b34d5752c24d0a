// Where the frames of an MP3 lie among its tags: ID3v2 tags at the start
// (several, with or without a footer), ID3v1 and APE tags at the end in
// either order (an APE tag with or without its header), and tags that
// claim more than the file holds refused.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hostkit/codec/mp3_source.h"
#include "hostkit/core/host_results.h"
#include "tests/support/qrb_builder_import.h"
#include "tests/support/session_fixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds ID3v2, ID3v1 and APE tags byte by byte, puts them around MPEG data in a scratch file and
// checks what LocateMp3Frames makes of it. One test expects the offset and size of the data
// between well-formed tags; the other expects a host error when a tag's size field exceeds the
// file or the file is missing. The builders compute the size fields, and the refusal cases
// overwrite bytes in them afterwards.
constexpr std::size_t kApeFooterBytes = 32;
constexpr std::uint8_t kId3v2FooterFlag = 0x10;

// The size goes out as four 7-bit groups, high group first, so no size byte has its top bit set: a
// body of 300 becomes 0, 0, 2, 44, since 2 * 128 + 44 = 300. It counts neither the 10-byte header
// nor the footer, so Id3v2(300, true) is 320 bytes long.
Bytes Id3v2(std::uint32_t body, bool footer) {
    Bytes tag = {'I', 'D', '3', 4, 0, static_cast<std::uint8_t>(footer ? kId3v2FooterFlag : 0),
                 static_cast<std::uint8_t>((body >> 21) & 0x7F), static_cast<std::uint8_t>((body >> 14) & 0x7F),
                 static_cast<std::uint8_t>((body >> 7) & 0x7F), static_cast<std::uint8_t>(body & 0x7F)};
    tag.resize(10 + body, 0x20);
    if (footer) tag.insert(tag.end(), {'3', 'D', 'I', 4, 0, kId3v2FooterFlag, 0, 0, 0, 0});
    return tag;
}

Bytes Id3v1() {
    Bytes tag(128, 0x20);
    std::memcpy(tag.data(), "TAG", 3);
    return tag;
}

// An APE tag of `items` item bytes; its size field counts items and footer.
Bytes Ape(std::uint32_t items, bool header) {
    Bytes footer(kApeFooterBytes, 0);
    std::memcpy(footer.data(), "APETAGEX", 8);
    const std::uint32_t size = items + kApeFooterBytes;
    for (int i = 0; i < 4; ++i) footer[12 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    // The flags are a little-endian word at bytes 20 to 23, so this sets its top bit, which
    // announces a header. The size field leaves that header out: Ape(40, true) is 104 bytes long
    // and states 72.
    if (header) footer[23] = 0x80;
    Bytes tag;
    if (header) tag = footer;  // the header's bytes do not matter here
    tag.insert(tag.end(), items, 0x41);
    tag.insert(tag.end(), footer.begin(), footer.end());
    return tag;
}

TEST(Mp3TagLayouts, TheFramesAreWhatLiesBetweenTheTags) {
    const Bytes frames = qrbtest::ReadFileBytes(qrbtest::DataPath("vectors/l2-fl13.bit"));
    ASSERT_FALSE(frames.empty());
    const struct {
        const char* name;
        std::vector<Bytes> before;
        std::vector<Bytes> after;
    } cases[] = {
        {"no tags", {}, {}},
        {"an ID3v2 tag", {Id3v2(300, false)}, {}},
        {"an ID3v2 tag with a footer", {Id3v2(300, true)}, {}},
        {"two ID3v2 tags", {Id3v2(20, true), Id3v2(7, false)}, {}},
        {"an ID3v1 tag", {}, {Id3v1()}},
        {"an APE tag without a header", {}, {Ape(40, false)}},
        {"an APE tag with a header", {}, {Ape(40, true)}},
        {"APE then ID3v1", {}, {Ape(12, true), Id3v1()}},
        {"ID3v1 then APE", {Id3v2(5, false)}, {Id3v1(), Ape(12, false)}},
    };
    for (const auto& c : cases) {
        Bytes file;
        for (const Bytes& b : c.before) file.insert(file.end(), b.begin(), b.end());
        // Taken before the frames go in, so it is the summed length of the leading tags: 40 + 17 =
        // 57 for the two ID3v2 tags.
        const std::size_t offset = file.size();
        file.insert(file.end(), frames.begin(), frames.end());
        for (const Bytes& b : c.after) file.insert(file.end(), b.begin(), b.end());
        const std::string path = qrbtest::ScratchPath("mp3-tag-layouts.mp3");
        qrbtest::WriteFileBytes(path, file);
        hostkit::Mp3Frames found{};
        ASSERT_EQ(hostkit::LocateMp3Frames(path, found), kResOk) << c.name;
        EXPECT_EQ(found.offset, offset) << c.name;
        EXPECT_EQ(found.size, frames.size()) << c.name;
    }
}

TEST(Mp3TagLayouts, TagsThatClaimMoreThanTheFileHoldsAreRefused) {
    const Bytes frames(200, 0x00);
    Bytes longApe = Ape(12, false);
    // Ape(12, false) is 44 bytes, so its footer starts at 12 and the size field at 24. The two
    // writes below make the field 0x7FFF, or 32767, in a file of 244 bytes.
    const std::size_t sizeAt = longApe.size() - kApeFooterBytes + 12;
    longApe[sizeAt] = 0xFF;  // a size of thousands of bytes
    longApe[sizeAt + 1] = 0x7F;
    const struct {
        const char* name;
        Bytes file;
        KelResult expected;
    } cases[] = {
        {"an ID3v2 tag longer than the file", [&] {
             Bytes f = Id3v2(10, false);
             // Byte 8 is the third size group, worth 128 a unit, so the claim becomes 127 * 128 +
             // 10 = 16266 bytes in a file of 220.
             f[8] = 0x7F;  // claims about two megabytes
             f.insert(f.end(), frames.begin(), frames.end());
             return f;
         }(), hostkit::kResHostBadFormat},
        {"an APE tag longer than the file", [&] {
             Bytes f = frames;
             f.insert(f.end(), longApe.begin(), longApe.end());
             return f;
         }(), hostkit::kResHostBadFormat},
    };
    for (const auto& c : cases) {
        const std::string path = qrbtest::ScratchPath("mp3-tag-claims.mp3");
        qrbtest::WriteFileBytes(path, c.file);
        hostkit::Mp3Frames found{};
        EXPECT_EQ(hostkit::LocateMp3Frames(path, found), c.expected) << c.name;
    }
    hostkit::Mp3Frames found{};
    EXPECT_EQ(hostkit::LocateMp3Frames(qrbtest::ScratchPath("no-such-file.mp3"), found), hostkit::kResHostNotFound);
}

}  // namespace
