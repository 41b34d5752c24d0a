// A buffered bit reader over a host stream: most significant bit first,
// absolute bit positions from byte 0, byte-aligned sync search and jumps to
// any bit position.
//
// The reads, the sync steps and SeekBit are inline: while the bytes a read needs are loaded
// with more than the refill threshold after them, and while a jump lands in
// the loaded bytes, they finish here with exactly the state the byte-by-byte
// steps would leave. Everything else goes through the out-of-line paths.
#pragma once

#include <cstdint>

#include "kel/host_services.h"
#include "kel/ref.h"

class CQrbBitReader {
public:
    static constexpr std::int32_t kBufferBytes = 4096;
    // Bit positions are signed 32-bit: a reader addresses the first 2^31 bits.
    static constexpr std::int32_t kMaxBitPosition = INT32_MAX;

    explicit CQrbBitReader(HostStream* stream);
    CQrbBitReader(const CQrbBitReader&) = delete;
    CQrbBitReader& operator=(const CQrbBitReader&) = delete;

    // The next n bits (1 to 32), first bit most significant.
    inline std::uint32_t ReadBits(std::int32_t n);
    std::uint32_t ReadBit();
    // Skips to the next multiple of 8 in the bit position.
    inline void ByteAlign();
    // Searches forward, byte-aligned, for a width-bit pattern (width 1 to 31);
    // on success the reader stands just past it.
    inline bool FindSync(std::uint32_t pattern, std::int32_t width);
    // True when the pattern stands at the next byte boundary; reads width bits.
    inline bool CheckSync(std::uint32_t pattern, std::int32_t width);
    // Repositions to an absolute bit position; false leaves the reader as it
    // was. A jump through the stream lets the stream be read again.
    inline bool SeekBit(std::int32_t target);

    std::int32_t bitPosition() const { return bitPosition_; }
    bool endOfData() const { return endOfData_; }
    bool streamExhausted() const { return streamExhausted_; }

private:
    static constexpr std::int32_t kBitsPerByte = 8;
    // Bytes that may follow `current` before a refill is due; the refill keeps them.
    static constexpr std::int32_t kRefillThreshold = 4;
    static constexpr std::int32_t kMaxReadBits = 32;
    // Loaded bytes after the current one that let a read of up to 32 bits
    // take the inline path: the eight bytes it loads are all loaded ones, and
    // the last of the (at most 4) bytes it moves on to still has more than
    // the refill threshold after it.
    static constexpr std::int32_t kInlineReadBytes = 8;

    // The byte-by-byte read, for reads near the end of the loaded bytes.
    std::uint32_t ReadBitsStepwise(std::int32_t n);
    // A jump outside the loaded bytes, through the stream.
    bool SeekBitThroughStream(std::int32_t target);
    void TakeNextByte();
    void Refill();
    // Stream bit position of the first byte of the buffer.
    std::int64_t BufferStartBit() const {
        // In 64 bits: past the end of the data bytesLeft keeps falling.
        return static_cast<std::int64_t>(bitPosition_) -
               (static_cast<std::int64_t>(kBitsPerByte) *
                    (static_cast<std::int64_t>(bytesLoaded_) - bytesLeft_) -
                bitsLeft_);
    }

    KelRef<HostStream> stream_;
    std::uint8_t buffer_[kBufferBytes];
    std::uint8_t* current_;
    std::int32_t bytesLeft_;
    std::int32_t bytesLoaded_;
    std::int32_t bitPosition_;
    std::int32_t bitsLeft_;
    bool streamExhausted_;
    bool endOfData_;
};

inline std::uint32_t CQrbBitReader::ReadBits(std::int32_t n) {
    // bitsLeft is 0 to 8 here unless a jump through the stream left it
    // negative; one unsigned comparison refuses both a negative count and
    // one above 8.
    if (n >= 1 && n <= kMaxReadBits && !endOfData_ &&
        static_cast<std::uint32_t>(bitsLeft_) <= static_cast<std::uint32_t>(kBitsPerByte) &&
        bytesLeft_ >= kInlineReadBytes && bitPosition_ <= kMaxBitPosition - n) {
        // Eight loaded bytes from the current one, first byte most significant.
        const std::uint8_t* b = current_;
        const std::uint64_t word = static_cast<std::uint64_t>(b[0]) << 56 | static_cast<std::uint64_t>(b[1]) << 48 |
                                   static_cast<std::uint64_t>(b[2]) << 40 | static_cast<std::uint64_t>(b[3]) << 32 |
                                   static_cast<std::uint64_t>(b[4]) << 24 | static_cast<std::uint64_t>(b[5]) << 16 |
                                   static_cast<std::uint64_t>(b[6]) << 8 | static_cast<std::uint64_t>(b[7]);
        // Bits of the current byte already read, then the n bits wanted.
        const std::int32_t read = kBitsPerByte - bitsLeft_;
        const std::int32_t end = read + n;
        const std::uint32_t value = static_cast<std::uint32_t>((word << read) >> (64 - n));
        // The bytes the byte-by-byte steps would move on: every one of them
        // leaves more than the refill threshold after it.
        const std::int32_t newBytes = (end - 1) / kBitsPerByte;
        current_ += newBytes;
        bytesLeft_ -= newBytes;
        bitsLeft_ = kBitsPerByte * (newBytes + 1) - end;
        bitPosition_ += n;
        return value;
    }
    return ReadBitsStepwise(n);
}

inline bool CQrbBitReader::SeekBit(std::int32_t target) {
    if (target >= 0 && bytesLeft_ >= 0) {
        const std::int64_t offset = static_cast<std::int64_t>(target) - BufferStartBit();
        if (offset >= 0 && offset < static_cast<std::int64_t>(kBitsPerByte) * bytesLoaded_) {
            // Inside the loaded bytes: no stream call.
            const std::int32_t byteIndex = static_cast<std::int32_t>(offset / kBitsPerByte);
            current_ = buffer_ + byteIndex;
            bytesLeft_ = bytesLoaded_ - byteIndex - 1;
            bitsLeft_ = kBitsPerByte - target % kBitsPerByte;
            bitPosition_ = target;
            return true;
        }
    }
    return SeekBitThroughStream(target);
}

inline void CQrbBitReader::ByteAlign() {
    const std::int32_t within = bitPosition_ % kBitsPerByte;
    if (within != 0) ReadBits(kBitsPerByte - within);
}

inline bool CQrbBitReader::FindSync(std::uint32_t pattern, std::int32_t width) {
    if (width < 1 || width > kMaxReadBits - 1) return false;
    const std::uint32_t mask = (1u << width) - 1u;
    ByteAlign();
    std::uint32_t window = ReadBits(width);
    while ((window & mask) != pattern) {
        if (endOfData_) break;
        window = (window << kBitsPerByte) | ReadBits(kBitsPerByte);
    }
    return !endOfData_;
}

inline bool CQrbBitReader::CheckSync(std::uint32_t pattern, std::int32_t width) {
    if (width < 1 || width > kMaxReadBits - 1) return false;
    ByteAlign();
    const std::uint32_t value = ReadBits(width);
    return value == pattern && !endOfData_;
}
