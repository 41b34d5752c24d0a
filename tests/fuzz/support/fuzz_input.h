// Reading a fuzz input as a few choice bytes followed by the payload.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qrbfuzz {

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    // The next byte, or 0 when none is left.
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    // The next four bytes, big-endian, zeros past the end.
    std::uint32_t word() {
        std::uint32_t w = 0;
        for (int i = 0; i < 4; ++i) w = (w << 8) | byte();
        return w;
    }
    // Everything not yet taken.
    std::vector<std::uint8_t> rest() const {
        return std::vector<std::uint8_t>(data_ + (at_ < size_ ? at_ : size_), data_ + size_);
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

}  // namespace qrbfuzz
