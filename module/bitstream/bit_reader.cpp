#include "bit_reader.h"

#include <cstring>

namespace {

// 2^i for i = 0 to 7: the single bits of a byte.
static const std::uint32_t kBitMasks[8] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};
// 2^i - 1 for i = 0 to 8: the low i bits of a byte.
static const std::uint32_t kLowMasks[9] = {0x00, 0x01, 0x03, 0x07, 0x0F, 0x1F, 0x3F, 0x7F, 0xFF};

}  // namespace

CQrbBitReader::CQrbBitReader(HostStream* stream)
    : stream_(KelRef<HostStream>::Share(stream)),
      current_(buffer_),
      bytesLeft_(-1),
      bytesLoaded_(0),
      bitPosition_(0),
      bitsLeft_(0),
      streamExhausted_(false),
      endOfData_(false) {
    std::memset(buffer_, 0, sizeof(buffer_));
}

void CQrbBitReader::Refill() {
    const std::int32_t kept = bytesLeft_ > 0 ? bytesLeft_ : 0;
    if (kept > 0) std::memmove(buffer_, current_ + 1, static_cast<std::size_t>(kept));
    const std::uint32_t asked = static_cast<std::uint32_t>(kBufferBytes - kept);
    std::uint32_t delivered = 0;
    const KelResult r = stream_ != nullptr ? stream_->Read(buffer_ + kept, asked, &delivered) : kResEndOfData;
    // A read that cannot fill the request may still have delivered bytes;
    // they are kept, and the stream is not read again.
    if (delivered > asked) delivered = asked;
    const std::int32_t loaded = kept + static_cast<std::int32_t>(delivered);
    if (r != kResOk || delivered == 0) streamExhausted_ = true;
    bytesLoaded_ = loaded;
    bytesLeft_ = loaded;
    current_ = buffer_;
}

void CQrbBitReader::TakeNextByte() {
    if (bytesLeft_ > kRefillThreshold || (streamExhausted_ && bytesLeft_ >= 1)) {
        ++current_;
    } else if (!streamExhausted_) {
        Refill();
        if (bytesLeft_ < 1) endOfData_ = true;
    } else {
        endOfData_ = true;
    }
    bitsLeft_ += kBitsPerByte;
    --bytesLeft_;
}

std::uint32_t CQrbBitReader::ReadBitsStepwise(std::int32_t n) {
    if (n < 1 || n > kMaxReadBits) return 0;
    if (static_cast<std::int64_t>(bitPosition_) + n > kMaxBitPosition) {
        // Beyond what a signed 32-bit position can address: the end of the data.
        endOfData_ = true;
        return 0;
    }
    bitPosition_ += n;
    std::uint32_t result = 0;
    while (n > 0) {
        if (bitsLeft_ <= 0) TakeNextByte();
        const std::int32_t take = n < bitsLeft_ ? n : bitsLeft_;
        // Past the end of the data every bit reads as 0.
        const std::uint32_t byte = endOfData_ ? 0u : *current_;
        const std::uint32_t v = (byte & kLowMasks[bitsLeft_]) >> (bitsLeft_ - take);
        bitsLeft_ -= take;
        n -= take;
        result |= v << n;
    }
    return result;
}

std::uint32_t CQrbBitReader::ReadBit() {
    if (bitPosition_ == kMaxBitPosition) {
        endOfData_ = true;
        return 0;
    }
    ++bitPosition_;
    if (bitsLeft_ <= 0) TakeNextByte();
    --bitsLeft_;
    if (endOfData_) return 0;
    return (*current_ & kBitMasks[bitsLeft_]) != 0 ? 1u : 0u;
}

bool CQrbBitReader::SeekBitThroughStream(std::int32_t target) {
    if (target < 0) return false;
    // The inline path has already taken jumps into the loaded bytes.
    const std::int32_t within = target % kBitsPerByte;
    if (stream_ == nullptr) return false;
    if (stream_->SetPosition(static_cast<std::uint32_t>(target) / kBitsPerByte) != kResOk) return false;
    // The stream has moved: what lies at the new position can be read again,
    // even when the last read reached the end. The end of data stays.
    streamExhausted_ = false;
    bytesLoaded_ = 0;
    bytesLeft_ = -1;
    current_ = buffer_;
    bitsLeft_ = -within;
    bitPosition_ = target;
    return true;
}
