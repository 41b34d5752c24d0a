/*
 * Builds the info frame for Layer III data and joins the two in a new temporary file. The frame
 * has to come first, yet it holds counts and a checksum of all that follows, so the work takes two
 * passes: a zeroed frame of the final size is written as a placeholder, the audio is copied behind
 * it while CopyFrames gathers those facts, and the finished frame then overwrites the placeholder.
 * The caller's file is exchanged only after the last write has succeeded.
 */
#include "mpeg_info_frame.h"

#include <cstring>
#include <string>
#include <vector>

#include "mpeg_header.h"
#include "streams.h"

namespace hostkit {

namespace {

constexpr std::uint32_t kTagFlags = 0x0F;  // frames, bytes, table of contents, quality
constexpr std::uint32_t kTocEntries = 100;
constexpr std::uint32_t kTocScale = 256;
// "Info", flags, frames, bytes, table of contents, quality.
constexpr std::uint32_t kXingBytes = 4 + 4 + 4 + 4 + kTocEntries + 4;
// Ends with the two checksum bytes at kTagCrcAt: 34 + 2 = 36.
constexpr std::uint32_t kLameBytes = 36;
constexpr std::uint32_t kEncoderNameBytes = 9;
constexpr std::uint8_t kConstantBitRateMethod = 1;
constexpr int kLowpassUnitHz = 100;
constexpr int kMaxByteValue = 255;
constexpr std::uint32_t kTwelveBits = 0xFFF;
// LAME's tag checksum covers the frame up to the checksum itself.
constexpr std::uint32_t kTagCrcAt = 34;
constexpr std::uint16_t kCrcPolynomial = 0xA001;
constexpr std::size_t kCopyBytes = 65536;

void PutBe32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

void PutBe16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}

// The CRC-16 that LAME's tag uses.
std::uint16_t Crc16(std::uint16_t crc, const std::uint8_t* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1u) != 0 ? static_cast<std::uint16_t>((crc >> 1) ^ kCrcPolynomial) : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

// Takes the first rate in the table whose unpadded frame can hold the whole tag. The result is the
// header's index, which is one above the table position, so 0 is free to mean that no rate fits.
int BitRateIndexFor(const MpegHeader& h, std::uint32_t& frameBytes) {
    int count = 0;
    const int* rates = MpegBitRates(h.version, h.layer, count);
    // With 32 bytes of side information this is 4 + 32 + 120 + 36 = 192; at 44100 Hz 56 kbps gives
    // 182 bytes, too few, and 64 kbps gives 208.
    const std::uint32_t needed = kMpegHeaderBytes + h.sideInfoBytes + kXingBytes + kLameBytes;
    for (int i = 0; i < count; ++i) {
        frameBytes = MpegFrameBytesAt(h, rates[i]);
        if (frameBytes >= needed) return i + 1;
    }
    return 0;
}

struct AudioFacts {
    std::uint32_t frames = 0;
    std::uint32_t bytes = 0;
    std::uint16_t crc = 0;
};

// Copies the frames of from into to, counting them and their checksum.
bool CopyFrames(std::FILE* from, std::FILE* to, AudioFacts& facts) {
    std::vector<std::uint8_t> buffer(kCopyBytes);
    std::uint64_t nextFrame = 0;
    std::uint64_t at = 0;
    std::uint8_t header[kMpegHeaderBytes];
    // Kept outside the read loop because a frame header may straddle two buffers.
    std::uint32_t headerHeld = 0;
    for (;;) {
        const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), from);
        // Zero bytes means either the end or a failed read; ferror tells them apart.
        if (n == 0) return std::ferror(from) == 0;
        if (std::fwrite(buffer.data(), 1, n, to) != n) return false;
        facts.crc = Crc16(facts.crc, buffer.data(), n);
        for (std::size_t i = 0; i < n; ++i, ++at) {
            if (at < nextFrame) continue;
            header[headerHeld++] = buffer[i];
            if (headerHeld < kMpegHeaderBytes) continue;
            headerHeld = 0;
            MpegHeader h;
            if (!ParseMpegHeader(header, h) || h.frameBytes == 0) return false;
            ++facts.frames;
            // Here at is the header's fourth byte, so the frame began three bytes earlier: with at
            // = 3 and a 417-byte frame, the next header is expected at 417.
            nextFrame = at + 1 - kMpegHeaderBytes + h.frameBytes;
        }
        facts.bytes += static_cast<std::uint32_t>(n);
    }
}

}  // namespace

KelResult PutInfoFrameFirst(std::FILE*& file, const InfoFrameFacts& facts) {
    std::uint8_t first[kMpegHeaderBytes];
    // A stream open for update needs a flush or a seek between writing and reading.
    if (std::fflush(file) != 0 || std::fseek(file, 0, SEEK_SET) != 0 ||
        std::fread(first, 1, sizeof(first), file) != sizeof(first))
        return kResHostIo;
    MpegHeader h;
    std::uint32_t frameBytes = 0;
    if (!ParseMpegHeader(first, h) || h.layer != 3) return kResHostBadFormat;
    const int index = BitRateIndexFor(h, frameBytes);
    if (index == 0) return kResHostBadFormat;

    std::FILE* joined = std::tmpfile();
    if (joined == nullptr) return kResHostIo;
    std::vector<std::uint8_t> frame(frameBytes, 0);
    AudioFacts audio;
    bool ok = std::fwrite(frame.data(), 1, frame.size(), joined) == frame.size() && std::fseek(file, 0, SEEK_SET) == 0 &&
              CopyFrames(file, joined, audio);
    if (!ok) {
        std::fclose(joined);
        return kResHostIo;
    }
    // The header: the audio frames' own, without checksum or padding, at the chosen bit rate.
    frame[0] = first[0];
    frame[1] = static_cast<std::uint8_t>(first[1] | 0x01);
    // The mask keeps the sampling rate and private bits and clears the padding bit: index 5 with
    // 0x96 gives 0x54.
    frame[2] = static_cast<std::uint8_t>((index << 4) | (first[2] & 0x0D));
    frame[3] = first[3];
    std::uint8_t* p = frame.data() + kMpegHeaderBytes + h.sideInfoBytes;
    // The byte total includes the info frame itself, while the frame count written above it covers
    // audio frames only.
    const std::uint32_t total = frameBytes + audio.bytes;
    std::memcpy(p, "Info", 4);
    PutBe32(p + 4, kTagFlags);
    PutBe32(p + 8, audio.frames);
    PutBe32(p + 12, total);
    // A straight line, as fits a constant bit rate: entry 50 becomes 128, entry 99 becomes 253.
    for (std::uint32_t i = 0; i < kTocEntries; ++i) p[16 + i] = static_cast<std::uint8_t>(i * kTocScale / kTocEntries);
    PutBe32(p + 16 + kTocEntries, 0);
    std::uint8_t* lame = p + kXingBytes;
    std::string name = std::string("LAME") + facts.version;
    // Pads or cuts to the fixed field width; "LAME3.100" fills its nine bytes exactly.
    name.resize(kEncoderNameBytes, ' ');
    std::memcpy(lame, name.data(), kEncoderNameBytes);
    lame[9] = kConstantBitRateMethod;
    const int lowpass = facts.lowpassHz / kLowpassUnitHz;
    lame[10] = static_cast<std::uint8_t>(lowpass < 0 ? 0 : lowpass > kMaxByteValue ? kMaxByteValue : lowpass);
    // Peak, radio and audiophile gain, encoding flags: none.
    lame[20] = static_cast<std::uint8_t>(facts.bitRateKbps > kMaxByteValue ? kMaxByteValue : facts.bitRateKbps);
    // Two 12-bit values share three bytes: delay 576 (0x240) and padding 1000 (0x3E8) become 24 03
    // E8.
    const auto delay = static_cast<std::uint32_t>(facts.encoderDelay) & kTwelveBits;
    const auto padding = static_cast<std::uint32_t>(facts.encoderPadding) & kTwelveBits;
    lame[21] = static_cast<std::uint8_t>(delay >> 4);
    lame[22] = static_cast<std::uint8_t>(((delay & 0xF) << 4) | (padding >> 8));
    lame[23] = static_cast<std::uint8_t>(padding);
    PutBe32(lame + 28, total);
    PutBe16(lame + 32, audio.crc);
    // Must come after every other field is set, since it covers the frame from its header through
    // the audio checksum.
    PutBe16(lame + kTagCrcAt, Crc16(0, frame.data(), static_cast<std::size_t>(lame + kTagCrcAt - frame.data())));
    if (std::fseek(joined, 0, SEEK_SET) != 0 || std::fwrite(frame.data(), 1, frame.size(), joined) != frame.size() ||
        std::fflush(joined) != 0) {
        std::fclose(joined);
        return kResHostIo;
    }
    // Until here each failure leaves the caller's handle open and unchanged. The new file is
    // handed over positioned just behind the info frame, not at its start.
    std::fclose(file);
    file = joined;
    return kResOk;
}

}  // namespace hostkit
