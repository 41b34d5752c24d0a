// A buffered bit reader over a host stream: most significant bit first,
// absolute bit positions from byte 0, byte-aligned sync search and jumps to
// any bit position.
#pragma once

#include <cstdint>

#include "../host/host_services.h"

class CQrbBitReader {
public:
    static constexpr std::int32_t kBufferBytes = 4096;
    // Bit positions are signed 32-bit: a reader addresses the first 2^31 bits.
    static constexpr std::int32_t kMaxBitPosition = INT32_MAX;

    explicit CQrbBitReader(HostStream* stream);
    ~CQrbBitReader();
    CQrbBitReader(const CQrbBitReader&) = delete;
    CQrbBitReader& operator=(const CQrbBitReader&) = delete;

    // The next n bits (1 to 32), first bit most significant.
    std::uint32_t ReadBits(std::int32_t n);
    std::uint32_t ReadBit();
    // Skips to the next multiple of 8 in the bit position.
    void ByteAlign();
    // Searches forward, byte-aligned, for a width-bit pattern (width 1 to 31);
    // on success the reader stands just past it.
    bool FindSync(std::uint32_t pattern, std::int32_t width);
    // True when the pattern stands at the next byte boundary; reads width bits.
    bool CheckSync(std::uint32_t pattern, std::int32_t width);
    // Repositions to an absolute bit position; false leaves the reader as it
    // was. A jump through the stream lets the stream be read again.
    bool SeekBit(std::int32_t target);

    std::int32_t bitPosition() const { return bitPosition_; }
    bool endOfData() const { return endOfData_; }
    bool streamExhausted() const { return streamExhausted_; }

private:
    void TakeNextByte();
    void Refill();
    // Stream bit position of the first byte of the buffer.
    std::int64_t BufferStartBit() const;

    HostStream* stream_;
    std::uint8_t buffer_[kBufferBytes];
    std::uint8_t* current_;
    std::int32_t bytesLeft_;
    std::int32_t bytesLoaded_;
    std::int32_t bitPosition_;
    std::int32_t bitsLeft_;
    bool streamExhausted_;
    bool endOfData_;
};
