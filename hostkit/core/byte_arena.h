// Room for the bytes of a dictionary's keys and values: the first bytes in
// the arena itself, later ones in blocks that grow as it grows. What it has
// handed out never moves, so a key's address stays good for the arena's life.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace hostkit {

class ByteArena {
public:
    ByteArena() = default;
    ByteArena(const ByteArena&) = delete;
    ByteArena& operator=(const ByteArena&) = delete;

    // Room for n bytes, good until the arena goes.
    std::uint8_t* take(std::size_t n);

private:
    // Enough for an anchor's entries: its frame and a label of the 32 bytes
    // a file keeps, with their keys.
    static constexpr std::size_t kInlineBytes = 72;

    struct Block {
        std::unique_ptr<Block> previous;
        std::size_t size = 0;
        std::unique_ptr<std::uint8_t[]> bytes;
    };

    std::uint8_t inline_[kInlineBytes];
    std::uint8_t* free_ = inline_;
    std::size_t room_ = kInlineBytes;
    std::unique_ptr<Block> last_;
};

}  // namespace hostkit
