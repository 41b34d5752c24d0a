/*
 * Tells what a file is from its bytes and words the messages for one that a command cannot take.
 * StartsLike and SoundFileDetail look at the head alone, while MpegContentOf has the tags located
 * and the frames between them walked. Its counts feed mostlyFrames(), the test that CheckMpegAudio
 * and IsMp3File share. NotQrbText asks for an MP3 before it turns to the signatures, which have no
 * entry for one. Nothing is kept between calls; the file is opened anew for each look at it.
 */
#include "input_kind.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "hostkit/codec/mp3_source.h"
#include "input_file.h"
#include "input_spool.h"
#include "tool_error.h"

namespace qrbtool {

namespace {

// The signatures need 40 bytes at most (offset 36 and four of tag); the rest gives IsText a fair
// sample.
constexpr std::size_t kProbeBytes = 512;
constexpr std::uint64_t kMostlyNumerator = 1, kMostlyDenominator = 2;  // more than half
constexpr unsigned char kFirstPrintable = 0x20, kDelete = 0x7F;
constexpr int kPercent = 100;
constexpr std::size_t kId3Bytes = 3;
// The magic, STREAMINFO's block header and its fields up to the bits per sample.
constexpr std::size_t kFlacHeadBytes = 22;
// The magic and the block header take 8 bytes, block and frame sizes 10, then come 20 bits of
// sample rate and 3 of channels, which leaves the lowest bit of byte 20 as the first of the bits
// per sample.
constexpr std::size_t kFlacBitsByte = 20;
constexpr int kMaxSoundFileBits = 24;
constexpr unsigned char kSyncByte = 0xFF, kSyncMask = 0xE0;

struct Signature {
    std::size_t at;
    const char* bytes;
    std::size_t length;
    const char* kind;
};

const char kQrbKind[] = "a QRB file";

// Kinds of file by the bytes they start with; the QRB tag first, so that a
// QRB file is never taken for another kind.
static const Signature kSignatures[] = {
    {36, "ZOTH", 4, kQrbKind},
    {4, "ftyp", 4, "an MP4 file"},
    {0, "\x7f" "ELF", 4, "an ELF program"},
    {0, "MZ", 2, "a Windows program"},
    {8, "WAVE", 4, "a WAV file (qrb encode takes it)"},
    {8, "AIFF", 4, "an AIFF file (qrb encode takes it)"},
    {0, "fLaC", 4, "a FLAC file (qrb encode takes it)"},
    {0, "OggS", 4, "an Ogg file (qrb encode takes it)"},
    {0, "PK\x03\x04", 4, "a zip archive"},
    {0, "\x89PNG", 4, "a PNG image"},
    {0, "%PDF", 4, "a PDF document"},
};

// Bytes from 0x80 up pass, so UTF-8 and code page text count as text; a single NUL or other
// control byte rules it out, and so does an empty file.
bool IsText(const std::vector<unsigned char>& bytes) {
    for (unsigned char c : bytes)
        if ((c < kFirstPrintable && c != '\n' && c != '\r' && c != '\t') || c == kDelete) return false;
    return !bytes.empty();
}

std::string Percent(std::uint64_t part, std::uint64_t whole) {
    return std::to_string(whole == 0 ? 0 : part * kPercent / whole) + "%";
}

}  // namespace

// The first matching signature wins. A file that cannot be opened reads as no bytes and gives "",
// and a short one is judged by what gcount() says arrived.
std::string StartsLike(const std::string& path) {
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    std::vector<unsigned char> bytes(kProbeBytes);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    for (const Signature& s : kSignatures)
        if (bytes.size() >= s.at + s.length && std::memcmp(bytes.data() + s.at, s.bytes, s.length) == 0) return s.kind;
    return IsText(bytes) ? "text" : "";
}

std::string SoundFileDetail(const std::string& path) {
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    unsigned char head[kFlacHeadBytes] = {};
    in.read(reinterpret_cast<char*>(head), sizeof(head));
    if (in.gcount() != static_cast<std::streamsize>(sizeof(head)) || std::memcmp(head, "fLaC", 4) != 0) return "";
    // STREAMINFO comes first: bits per sample less one, five bits across two bytes.
    const int bits = (((head[kFlacBitsByte] & 1) << 4) | (head[kFlacBitsByte + 1] >> 4)) + 1;
    // 32 bits are stored as 31, binary 11111: the low bit of byte 20 gives 16, the high half of
    // byte 21 gives 15, and one more makes 32, which is reported. 24 bits come out as 24 and give
    // "".
    return bits > kMaxSoundFileBits ? " (" + std::to_string(bits) + "-bit FLAC)" : "";
}

// Exactly half is not enough: 500 of 1000 bytes compares 1000 > 1000 and fails, 501 passes.
bool MpegContent::mostlyFrames() const {
    return frames > 0 && frameBytes * kMostlyDenominator > bytes * kMostlyNumerator;
}

MpegContent MpegContentOf(const std::string& path) {
    MpegContent content;
    hostkit::Mp3Frames region;
    // A file whose frames cannot be located gives all zeros, which mostlyFrames() refuses, rather
    // than an error.
    if (hostkit::LocateMp3Frames(path, region) != kResOk) return content;
    const FrameWalk walk = WalkFileRegion(path, region.offset, region.size);
    content.frames = walk.frames;
    content.frameBytes = walk.frameBytes;
    content.bytes = walk.examinedBytes;
    content.firstOffset = walk.firstOffset;
    return content;
}

void CheckMpegAudio(const std::string& path) {
    const MpegContent content = MpegContentOf(path);
    if (content.mostlyFrames()) return;
    const std::string like = StartsLike(path);
    const std::string tail = like.empty() ? "; qrb wrap takes an MP3 file" : " (it starts like " + like + ")";
    // No frames at all gets a message of its own; below it, 300 frame bytes of 1000 read as "only
    // 30%", rounded down.
    if (content.frames == 0) throw ToolError(path, "no MPEG audio frames in it" + tail);
    throw ToolError(path, "only " + Percent(content.frameBytes, content.bytes) + " of it is MPEG audio frames (" +
                              std::to_string(content.frames) + " frames)" + tail);
}

bool IsMp3File(const std::string& path) {
    // An MP3 starts with a tag or a frame's sync; a QRB file with its
    // header length, which is far less than that would be.
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    // Zeroed, so that a file shorter than three bytes, or one that cannot be opened, matches
    // neither the sync nor "ID3".
    unsigned char head[kId3Bytes] = {};
    in.read(reinterpret_cast<char*>(head), sizeof(head));
    // A frame sync is eleven set bits: all of the first byte and the top three of the second, as
    // in FF FB.
    const bool sync = head[0] == kSyncByte && (head[1] & kSyncMask) == kSyncMask;
    if (!sync && std::memcmp(head, "ID3", kId3Bytes) != 0) return false;
    // The three bytes only spare other files the walk; the frames decide.
    const MpegContent content = MpegContentOf(path);
    return content.mostlyFrames() && content.firstOffset == 0;
}

std::string Mp3NotQrbText(const std::string& path) {
    const std::string shown = ShownName(path);
    return "this is an MP3 file, not a QRB file; qrb wrap " + shown + " -o NAME.qrb makes a QRB file of it";
}

std::string NotQrbText(const std::string& path) {
    if (IsMp3File(path)) return Mp3NotQrbText(path);
    const std::string like = StartsLike(path);
    if (like.empty() || like == kQrbKind) return "";
    return "this is " + like + ", not a QRB file";
}

}  // namespace qrbtool
