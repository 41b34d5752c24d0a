/*
 * Wraps malloc and free with a map of live blocks and their sizes, which the methods guard with
 * one lock. Alloc enters a block, Free removes it and aborts the program on an unknown address,
 * and the destructor frees whatever is left.
 */
#include "allocator.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "faults.h"

namespace hostkit {

CountingAllocator::~CountingAllocator() {
    for (auto& block : blocks_) std::free(block.first);
}

void* CountingAllocator::Alloc(std::uint32_t size) {
    // An injected failure returns before the lock is taken and uses up none of the refusals set by
    // refuseNext.
    if (FaultHit("HostAllocator::Alloc")) return nullptr;
    HostLockHold hold(lock_);
    if (refuse_ > 0) {
        --refuse_;
        return nullptr;
    }
    // malloc(0) may return null, which would look like a failure, so one byte is requested; the
    // recorded size stays 0.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) return nullptr;
    // Undefined contents: make them visibly so.
    std::memset(block, 0xA5, size);
    blocks_[block] = size;
    bytes_ += size;
    return block;
}

void CountingAllocator::Free(void* block) {
    // The checkpoint's answer is dropped, because Free returns nothing and cannot report a
    // failure.
    Faults::instance().check("HostAllocator::Free");
    if (block == nullptr) return;
    HostLockHold hold(lock_);
    auto it = blocks_.find(block);
    if (it == blocks_.end()) {
        std::fprintf(stderr, "hostkit: Free of a block this allocator did not give: %p\n", block);
        std::abort();
    }
    bytes_ -= it->second;
    blocks_.erase(it);
    std::free(block);
}

std::size_t CountingAllocator::liveBlocks() const {
    HostLockHold hold(lock_);
    return blocks_.size();
}

std::size_t CountingAllocator::liveBytes() const {
    HostLockHold hold(lock_);
    return bytes_;
}

void CountingAllocator::refuseNext(unsigned count) {
    HostLockHold hold(lock_);
    refuse_ = count;
}

std::vector<std::string> CountingAllocator::describeLive() const {
    HostLockHold hold(lock_);
    std::vector<std::string> lines;
    for (const auto& block : blocks_) {
        char line[64];
        std::snprintf(line, sizeof(line), "block %p of %u bytes", block.first, static_cast<unsigned>(block.second));
        lines.emplace_back(line);
    }
    return lines;
}

}  // namespace hostkit
