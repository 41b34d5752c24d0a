#include "byte_arena.h"

#include <algorithm>
#include <utility>

namespace hostkit {

std::uint8_t* ByteArena::take(std::size_t n) {
    if (n > room_) {
        // Each block at least twice the one before: few blocks however many bytes.
        const std::size_t before = last_ != nullptr ? last_->size : kInlineBytes;
        auto block = std::make_unique<Block>();
        block->size = std::max(n, before * 2);
        block->bytes.reset(new std::uint8_t[block->size]);
        block->previous = std::move(last_);
        last_ = std::move(block);
        free_ = last_->bytes.get();
        room_ = last_->size;
    }
    std::uint8_t* at = free_;
    free_ += n;
    room_ -= n;
    return at;
}

}  // namespace hostkit
