/*
 * Looks for tags at both ends of a file's data range by reading bytes at fixed distances from each
 * end. FindDataTags tests the start first, then works backwards from the end, because the place of
 * an APE tag depends on whether an ID3v1 tag follows it. A tag that cannot be read or does not fit
 * the room given counts as absent. EndTagWords turns the sizes found at the end into words for a
 * message.
 */
#include "data_tags.h"

#include <cstring>
#include <filesystem>
#include <fstream>

namespace qrbtool {

namespace {

constexpr std::uint64_t kId3v1Bytes = 128;
constexpr char kId3v1Mark[] = "TAG";
constexpr std::uint64_t kId3v2HeaderBytes = 10;
constexpr std::uint64_t kId3v2FooterBytes = 10;
constexpr std::uint8_t kId3v2FooterFlag = 0x10;
constexpr char kId3v2Mark[] = "ID3";
constexpr std::uint64_t kApeFooterBytes = 32;
constexpr std::uint64_t kApeHeaderBytes = 32;
constexpr char kApeMark[] = "APETAGEX";
constexpr std::uint32_t kApeHasHeader = 0x80000000u;

std::uint32_t Le32(const std::uint8_t* b) {
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

// The flags are cleared first, since a short read before this one leaves them set and the seek
// would then fail. A short read gives false.
bool ReadAt(std::ifstream& in, std::uint64_t at, std::uint8_t* out, std::uint64_t n) {
    in.clear();
    in.seekg(static_cast<std::streamoff>(at));
    in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(n));
    return in.gcount() == static_cast<std::streamsize>(n);
}

// An ID3v2 tag's whole size from its header: a syncsafe size of the rest,
// a footer when its flag says so.
std::uint64_t Id3v2Size(const std::uint8_t* h) {
    if (std::memcmp(h, kId3v2Mark, 3) != 0) return 0;
    std::uint64_t size = 0;
    // Seven bits per byte, highest first: 00 00 02 01 is 2 * 128 + 1 = 257, so the whole tag is
    // 267 bytes without a footer. A byte with its top bit set is no syncsafe size.
    for (int i = 6; i < 10; ++i) {
        if ((h[i] & 0x80) != 0) return 0;
        size = size << 7 | h[i];
    }
    return kId3v2HeaderBytes + size + ((h[5] & kId3v2FooterFlag) != 0 ? kId3v2FooterBytes : 0);
}

}  // namespace

DataTags FindDataTags(const std::string& path, std::uint64_t dataOffset, std::uint64_t dataSize,
                      std::uint64_t leading, std::uint64_t trailing) {
    DataTags tags;
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    if (!in) return tags;
    std::uint8_t head[kId3v2HeaderBytes];
    if (leading >= kId3v2HeaderBytes && ReadAt(in, dataOffset, head, sizeof(head))) {
        const std::uint64_t size = Id3v2Size(head);
        if (size > 0 && size <= leading) tags.id3v2Bytes = size;
    }
    // trailing is taken to be at most dataSize; the tests of left then keep the reads below inside
    // the data.
    const std::uint64_t end = dataOffset + dataSize;
    std::uint64_t left = trailing;
    std::uint8_t id3v1[3];
    if (left >= kId3v1Bytes && ReadAt(in, end - kId3v1Bytes, id3v1, sizeof(id3v1)) &&
        std::memcmp(id3v1, kId3v1Mark, sizeof(id3v1)) == 0) {
        tags.id3v1Bytes = kId3v1Bytes;
        left -= kId3v1Bytes;
    }
    std::uint8_t footer[kApeFooterBytes];
    const std::uint64_t apeEnd = end - tags.id3v1Bytes;
    if (left >= kApeFooterBytes && ReadAt(in, apeEnd - kApeFooterBytes, footer, sizeof(footer)) &&
        std::memcmp(footer, kApeMark, std::strlen(kApeMark)) == 0) {
        // The size counts the items and the footer; a header, when flagged, comes before them.
        const std::uint64_t size =
            std::uint64_t{Le32(footer + 12)} + ((Le32(footer + 20) & kApeHasHeader) != 0 ? kApeHeaderBytes : 0);
        // The size must cover at least its own footer and stay within what the ID3v1 tag left of
        // the trailing bytes.
        if (size >= kApeFooterBytes && size <= left) tags.apeBytes = size;
    }
    return tags;
}

std::string EndTagWords(const DataTags& tags) {
    if (tags.apeBytes > 0 && tags.id3v1Bytes > 0) return "an APE tag and an ID3v1 tag";
    if (tags.apeBytes > 0) return "an APE tag";
    if (tags.id3v1Bytes > 0) return "an ID3v1 tag";
    return std::string();
}

}  // namespace qrbtool
