// A table from addresses to small values, for the host kit's counts of what
// it handed out (live objects): open addressing with linear probing, so that
// an entry costs no block of its own and is added and removed in constant
// time however many are alive. Not thread-safe: its owner locks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace hostkit {

template <class Value>
class PointerTable {
public:
    std::size_t size() const { return size_; }

    // Adds or replaces the value of key (never null).
    void put(const void* key, const Value& value) {
        if ((size_ + 1) * kLoadDivisor > capacity_ * kLoadMultiplier) grow();
        std::size_t at = home(key);
        while (slots_[at].key != nullptr && slots_[at].key != key) at = (at + 1) & (capacity_ - 1);
        if (slots_[at].key == nullptr) ++size_;
        slots_[at] = Slot{key, value};
    }

    // The value of key, or null.
    Value* find(const void* key) {
        const std::size_t at = placeOf(key);
        return at == capacity_ ? nullptr : &slots_[at].value;
    }

    bool contains(const void* key) const { return placeOf(key) != capacity_; }

    // Removes key; false when it was not there. The entries after it in its
    // run move back, so that no search stops early at the hole.
    bool erase(const void* key) {
        std::size_t hole = placeOf(key);
        if (hole == capacity_) return false;
        for (std::size_t next = (hole + 1) & (capacity_ - 1); slots_[next].key != nullptr;
             next = (next + 1) & (capacity_ - 1)) {
            const std::size_t want = home(slots_[next].key);
            // The entry may fill the hole when the hole lies on its way from its home.
            if (((next - want) & (capacity_ - 1)) >= ((next - hole) & (capacity_ - 1))) {
                slots_[hole] = slots_[next];
                hole = next;
            }
        }
        slots_[hole] = Slot{};
        --size_;
        return true;
    }

    // Calls f(key, value) for each entry, in no particular order.
    template <class F>
    void forEach(F f) const {
        for (std::size_t i = 0; i < capacity_; ++i)
            if (slots_[i].key != nullptr) f(slots_[i].key, slots_[i].value);
    }

private:
    struct Slot {
        const void* key = nullptr;
        Value value{};
    };
    // At most three quarters full.
    static constexpr std::size_t kLoadMultiplier = 3;
    static constexpr std::size_t kLoadDivisor = 4;
    static constexpr std::size_t kFirstCapacity = 64;

    // The slot that holds key, or capacity_.
    std::size_t placeOf(const void* key) const {
        if (size_ == 0) return capacity_;
        for (std::size_t at = home(key);; at = (at + 1) & (capacity_ - 1)) {
            if (slots_[at].key == key) return at;
            if (slots_[at].key == nullptr) return capacity_;
        }
    }

    std::size_t home(const void* key) const {
        // Blocks made one after another lie near each other, and so do their
        // slots; the higher bits folded in spread blocks far apart.
        const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key));
        return static_cast<std::size_t>((bits >> kAlignmentBits) ^ (bits >> kFoldBits) ^ (bits >> (2 * kFoldBits))) &
               (capacity_ - 1);
    }
    static constexpr unsigned kAlignmentBits = 4;
    static constexpr unsigned kFoldBits = 20;

    void grow() {
        const std::size_t capacity = capacity_ == 0 ? kFirstCapacity : capacity_ * 2;
        std::unique_ptr<Slot[]> old = std::move(slots_);
        const std::size_t oldCapacity = capacity_;
        slots_.reset(new Slot[capacity]);
        capacity_ = capacity;
        size_ = 0;
        for (std::size_t i = 0; i < oldCapacity; ++i)
            if (old[i].key != nullptr) put(old[i].key, old[i].value);
    }

    std::unique_ptr<Slot[]> slots_;
    std::size_t capacity_ = 0;  // a power of two
    std::size_t size_ = 0;
};

}  // namespace hostkit
