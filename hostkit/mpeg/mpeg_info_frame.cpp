/*
 * Makes and edits the info frame that heads a run of Layer III frames. One path builds it: a
 * zeroed frame is reserved at the start of a new temporary file, the audio is copied behind it
 * while being counted and checksummed, and the finished frame is then written over the reserved
 * bytes. The other path works on a frame in memory: one function walks the tag and notes the
 * offset of each field it finds, and the recount writes new values at those offsets. In both, the
 * tag's checksum comes last, because it covers the bytes before it.
 */
#include "mpeg_info_frame.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "hostkit/core/bytes_and_units.h"
#include "hostkit/core/file_open.h"
#include "hostkit/core/host_results.h"
#include "hostkit/core/temporary_file.h"
#include "mpeg_header.h"

namespace hostkit {

namespace {

constexpr std::uint32_t kTagFlags = kInfoFlagFrames | kInfoFlagBytes | kInfoFlagToc | kInfoFlagQuality;
constexpr std::uint32_t kTocEntries = 100;
constexpr std::uint32_t kTocScale = 256;
// "Info", flags, frames, bytes, table of contents, quality.
constexpr std::uint32_t kXingBytes = 4 + 4 + 4 + 4 + kTocEntries + 4;
constexpr std::uint32_t kLameBytes = kLameTagBytes;
constexpr std::uint32_t kEncoderNameBytes = 9;
constexpr std::uint8_t kConstantBitRateMethod = 1;
constexpr int kLowpassUnitHz = 100;
constexpr int kMaxByteValue = 255;
constexpr std::uint32_t kTwelveBits = 0xFFF;
// In LAME's tag: the encoder delay and padding, the music length and its
// checksum, and the tag's checksum, which covers the frame up to itself.
constexpr std::uint32_t kDelayAt = 21;
// The tag's bytes up to the delay and padding, which libmpg123 reads.
constexpr std::uint32_t kLameDelayBytes = 24;
constexpr std::uint32_t kMusicLengthAt = 28;
constexpr std::uint32_t kMusicCrcAt = 32;
constexpr std::uint32_t kTagCrcAt = 34;
// Where libmpg123 looks for the tag: after the side information, counted
// from the byte after the header.
constexpr std::uint32_t kTagOffset[2][2] = {{17, 9}, {32, 17}};  // [MPEG-1][single channel]
constexpr std::uint32_t kTagNameBytes = 4;
constexpr std::uint32_t kWordBytes = 4;
// The side information must be zero from its third byte on.
constexpr std::uint32_t kUncheckedSideInfoBytes = 2;
constexpr std::uint16_t kCrcPolynomial = 0xA001;
constexpr std::size_t kCopyBytes = 65536;

// The CRC-16 that LAME's tag uses.
std::uint16_t Crc16(std::uint16_t crc, const std::uint8_t* data, std::size_t size) {
    // Works from the low bit up, so the polynomial is in its reflected form. The result can be
    // passed back in as crc: CopyFrames feeds 64 KiB pieces and gets the same value as one pass
    // over the whole.
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1u) != 0 ? static_cast<std::uint16_t>((crc >> 1) ^ kCrcPolynomial) : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

// Packs two 12-bit numbers into three bytes that share the middle one: delay 576 (0x240) and
// padding 1000 (0x3E8) give 24 03 E8. A padding above 0xFFF would run into the delay's low four
// bits, so callers mask it first.
void PutDelayAndPadding(std::uint8_t* p, std::uint32_t delay, std::uint32_t padding) {
    p[0] = static_cast<std::uint8_t>(delay >> 4);
    p[1] = static_cast<std::uint8_t>(((delay & 0xF) << 4) | (padding >> 8));
    p[2] = static_cast<std::uint8_t>(padding);
}

std::uint32_t DelayOf(const std::uint8_t* p) { return (std::uint32_t{p[0]} << 4) | (p[1] >> 4); }
// The mask removes the delay's low four bits, which the shift leaves just above the padding.
std::uint32_t PaddingOf(const std::uint8_t* p) { return ((std::uint32_t{p[1]} << 8) | p[2]) & kTwelveBits; }

// The tag's checksum, over the frame from its first byte up to the checksum.
void PutTagCrc(std::uint8_t* frame, std::uint8_t* lame) {
    // lame must point into frame, since the pointer difference is the number of bytes summed. A
    // field changed after this call makes the checksum stale.
    StoreBe16(lame + kTagCrcAt, Crc16(0, frame, static_cast<std::size_t>(lame + kTagCrcAt - frame)));
}

// Tries the table's rates in order and returns the header's bit rate index of the first whose
// frame can hold both tags. With 32 bytes of side information that takes 4 + 32 + 120 + 36 = 192
// bytes. Indexes start at 1, leaving 0 to mean that none fits; frameBytes is then just the last
// size tried.
int BitRateIndexFor(const MpegHeader& h, std::uint32_t& frameBytes) {
    int count = 0;
    const int* rates = MpegBitRates(h.version, h.layer, count);
    const std::uint32_t needed = kMpegHeaderBytes + h.sideInfoBytes + kXingBytes + kLameBytes;
    for (int i = 0; i < count; ++i) {
        frameBytes = MpegFrameBytesAt(h, rates[i]);
        if (frameBytes >= needed) return i + 1;
    }
    return 0;
}

// Totals of the audio frames alone; the info frame's own size is added later.
struct AudioFacts {
    std::uint32_t frames = 0;
    std::uint32_t bytes = 0;
    std::uint16_t crc = 0;
};

// kResOk, or the failure of a write to the temporary file.
KelResult Written(std::FILE* to, const std::uint8_t* data, std::size_t size) {
    const int error = WriteToCFile(to, data, size);
    return error == 0 ? kResOk : TemporaryFileFailure(error);
}

// Copies the frames of from into to, counting them and their checksum.
KelResult CopyFrames(std::FILE* from, std::FILE* to, AudioFacts& facts) {
    std::vector<std::uint8_t> buffer(kCopyBytes);
    // Both positions count from the start of the file, not of the buffer, and header outlives each
    // read, so a frame or even its four header bytes may straddle two reads.
    std::uint64_t nextFrame = 0;
    std::uint64_t at = 0;
    std::uint8_t header[kMpegHeaderBytes];
    std::uint32_t headerHeld = 0;
    for (;;) {
        const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), from);
        // An end of data inside a frame is no error: the frame was counted once its header was
        // complete.
        if (n == 0) return std::ferror(from) == 0 ? kResOk : kResHostIo;
        const KelResult written = Written(to, buffer.data(), n);
        if (written != kResOk) return written;
        facts.crc = Crc16(facts.crc, buffer.data(), n);
        for (std::size_t i = 0; i < n; ++i, ++at) {
            if (at < nextFrame) continue;
            header[headerHeld++] = buffer[i];
            if (headerHeld < kMpegHeaderBytes) continue;
            headerHeld = 0;
            MpegHeader h;
            // Frames must follow each other without a gap; other data between or after them fails
            // here once four bytes of it are gathered.
            if (!ParseMpegHeader(header, h) || h.frameBytes == 0) return kResHostIo;
            ++facts.frames;
            // at is on the header's fourth byte here. For a 417-byte frame at 0, that is 3 + 1 - 4
            // + 417 = 417, the next frame's first byte.
            nextFrame = at + 1 - kMpegHeaderBytes + h.frameBytes;
        }
        facts.bytes += static_cast<std::uint32_t>(n);
    }
}

}  // namespace

KelResult PutInfoFrameFirst(std::FILE*& file, const InfoFrameFacts& facts) {
    std::uint8_t first[kMpegHeaderBytes];
    // C streams need a flush or a seek between writing and reading; the caller may just have
    // written the file.
    if (std::fflush(file) != 0 || std::fseek(file, 0, SEEK_SET) != 0 ||
        std::fread(first, 1, sizeof(first), file) != sizeof(first))
        return kResHostIo;
    MpegHeader h;
    std::uint32_t frameBytes = 0;
    if (!ParseMpegHeader(first, h) || h.layer != 3) return kResHostBadFormat;
    const int index = BitRateIndexFor(h, frameBytes);
    if (index == 0) return kResHostBadFormat;

    std::FILE* joined = OpenTemporaryFile();
    if (joined == nullptr) return TemporaryFileFailure(errno);
    std::vector<std::uint8_t> frame(frameBytes, 0);
    AudioFacts audio;
    // Holds the place, as the counts are known only after the copy. The final frame has the same
    // size, so the audio need not move. The side information stays zero, which LocateInfoFrame
    // insists on.
    KelResult r = Written(joined, frame.data(), frame.size());
    if (r == kResOk) r = std::fseek(file, 0, SEEK_SET) == 0 ? CopyFrames(file, joined, audio) : kResHostIo;
    if (r != kResOk) {
        std::fclose(joined);
        return r;
    }
    // The header: the audio frames' own, without checksum or padding, at the chosen bit rate.
    frame[0] = first[0];
    // A set low bit in this byte says that no checksum follows the header.
    frame[1] = static_cast<std::uint8_t>(first[1] | 0x01);
    // 0x0D keeps the sample rate and private bits and clears the padding bit and old index: 0x92
    // with index 5 becomes 0x50.
    frame[2] = static_cast<std::uint8_t>((index << 4) | (first[2] & 0x0D));
    frame[3] = first[3];
    std::uint8_t* p = frame.data() + kMpegHeaderBytes + h.sideInfoBytes;
    const std::uint32_t total = frameBytes + audio.bytes;
    std::memcpy(p, "Info", 4);
    StoreBe32(p + 4, kTagFlags);
    StoreBe32(p + 8, audio.frames);
    StoreBe32(p + 12, total);
    // A straight line, which suits a constant bit rate: entry 50 is 128, half of the file in
    // 256ths, and entry 99 is 253.
    for (std::uint32_t i = 0; i < kTocEntries; ++i) p[16 + i] = static_cast<std::uint8_t>(i * kTocScale / kTocEntries);
    StoreBe32(p + 16 + kTocEntries, 0);
    std::uint8_t* lame = p + kXingBytes;
    std::string name = std::string("LAME") + facts.version;
    // Cuts or pads with spaces to nine characters, with no terminator; "LAME3.100" fits exactly.
    name.resize(kEncoderNameBytes, ' ');
    std::memcpy(lame, name.data(), kEncoderNameBytes);
    lame[9] = kConstantBitRateMethod;
    const int lowpass = facts.lowpassHz / kLowpassUnitHz;
    // 16000 Hz is stored as 160; anything from 25500 Hz up is stored as 255.
    lame[10] = static_cast<std::uint8_t>(lowpass < 0 ? 0 : lowpass > kMaxByteValue ? kMaxByteValue : lowpass);
    // Peak, radio and audiophile gain, encoding flags: none.
    lame[20] = static_cast<std::uint8_t>(facts.bitRateKbps > kMaxByteValue ? kMaxByteValue : facts.bitRateKbps);
    const auto delay = static_cast<std::uint32_t>(facts.encoderDelay) & kTwelveBits;
    const auto padding = static_cast<std::uint32_t>(facts.encoderPadding) & kTwelveBits;
    PutDelayAndPadding(lame + kDelayAt, delay, padding);
    StoreBe32(lame + kMusicLengthAt, total);
    StoreBe16(lame + kMusicCrcAt, audio.crc);
    PutTagCrc(frame.data(), lame);
    r = std::fseek(joined, 0, SEEK_SET) == 0 ? Written(joined, frame.data(), frame.size()) : kResHostIo;
    // Brings out a failed buffered write while the old file is still open and can be kept.
    if (r == kResOk && std::fflush(joined) != 0) r = kResHostIo;
    if (r != kResOk) {
        std::fclose(joined);
        return r;
    }
    // The old file is given up only after every write has succeeded. The new one is left
    // positioned just past the info frame, so a caller that wants the start must seek.
    std::fclose(file);
    file = joined;
    return kResOk;
}

InfoFrameLayout LocateInfoFrame(const std::uint8_t* frame, const MpegHeader& h) {
    InfoFrameLayout l;
    std::uint32_t at = kMpegHeaderBytes + kTagOffset[h.version == 1 ? 1 : 0][h.channels == 1 ? 1 : 0];
    if (h.layer != 3 || h.frameBytes < at + kTagNameBytes + kWordBytes) return l;
    // Nonzero bytes here mean real audio, in which a matching tag name would be chance.
    for (std::uint32_t i = kMpegHeaderBytes + kUncheckedSideInfoBytes; i < at; ++i)
        if (frame[i] != 0) return l;
    if (std::memcmp(frame + at, "Info", kTagNameBytes) != 0 && std::memcmp(frame + at, "Xing", kTagNameBytes) != 0)
        return l;
    l.record.present = true;
    l.record.bitRateKbps = h.bitRateKbps;
    at += kTagNameBytes;
    l.flags = LoadBe32(frame + at);
    at += kWordBytes;
    // Each field the flags name, in order, while the frame holds it.
    static const std::uint32_t kFields[][2] = {
        {kInfoFlagFrames, kWordBytes}, {kInfoFlagBytes, kWordBytes}, {kInfoFlagToc, kTocEntries},
        {kInfoFlagQuality, kWordBytes}};
    // The order of kFields is the order in the tag, and an absent field takes no room. With the
    // tag at 36 and all four flags set, frames lie at 44, bytes at 48, the table at 52, quality at
    // 152 and encoder information at 156.
    for (const auto& field : kFields) {
        if ((l.flags & field[0]) == 0) continue;
        // A field cut off by the frame's end stops the walk; what was found before it is kept, and
        // encoderAt stays 0.
        if (h.frameBytes < at + field[1]) return l;
        if (field[0] == kInfoFlagFrames) {
            l.framesAt = at;
            l.record.recordsFrames = true;
            l.record.recordedFrames = LoadBe32(frame + at);
        }
        if (field[0] == kInfoFlagBytes) {
            l.bytesAt = at;
            l.bytes = LoadBe32(frame + at);
        }
        at += field[1];
    }
    l.encoderAt = at;
    // A zero first byte means no encoder name, so no delay is taken from the bytes. The delay
    // needs 24 bytes of the tag, the music length all 36, hence the second size check below.
    if (h.frameBytes < at + kLameDelayBytes || frame[at] == 0) return l;
    l.record.recordsDelay = true;
    l.record.encoderDelay = DelayOf(frame + at + kDelayAt);
    l.record.encoderPadding = PaddingOf(frame + at + kDelayAt);
    if (h.frameBytes < at + kLameTagBytes) return l;
    l.recordsMusicLength = true;
    l.musicLength = LoadBe32(frame + at + kMusicLengthAt);
    return l;
}

bool RecountInfoFrame(std::uint8_t* frame, const InfoFrameCounts& counts) {
    MpegHeader h;
    if (!ParseMpegHeader(frame, h) || h.frameBytes == 0) return false;
    const InfoFrameLayout l = LocateInfoFrame(frame, h);
    if (!l.record.present) return false;
    // 0 can stand for an absent field because the header occupies that offset.
    if (l.framesAt != 0) StoreBe32(frame + l.framesAt, counts.frames);
    if (l.bytesAt != 0) StoreBe32(frame + l.bytesAt, counts.bytes);
    // Without a whole LAME tag there is no room for its checksum, so a delay and padding that were
    // found stay unchanged.
    if (!l.recordsMusicLength) return true;
    std::uint8_t* lame = frame + l.encoderAt;
    // The delay is written back as it was read, since it shares a byte with the new padding.
    PutDelayAndPadding(lame + kDelayAt, l.record.encoderDelay, counts.padding & kTwelveBits);
    StoreBe32(lame + kMusicLengthAt, counts.bytes);
    PutTagCrc(frame, lame);
    return true;
}

}  // namespace hostkit
