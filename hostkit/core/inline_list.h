// A list of trivially copyable items that holds its first N in itself and
// only past them takes a block of its own: a dictionary of a few entries
// costs no block for them.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <type_traits>

namespace hostkit {

template <class T, std::size_t N>
class InlineList {
    static_assert(std::is_trivially_copyable<T>::value, "items are moved by copying their bytes");

public:
    InlineList() = default;
    InlineList(const InlineList&) = delete;
    InlineList& operator=(const InlineList&) = delete;

    std::size_t size() const { return size_; }
    T* begin() { return data(); }
    T* end() { return data() + size_; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size_; }
    T& operator[](std::size_t i) { return data()[i]; }
    const T& operator[](std::size_t i) const { return data()[i]; }

    void push_back(const T& item) {
        if (size_ == capacity_) grow();
        data()[size_++] = item;
    }

private:
    T* data() { return heap_ != nullptr ? heap_.get() : inline_; }
    const T* data() const { return heap_ != nullptr ? heap_.get() : inline_; }
    void grow() {
        const std::size_t capacity = capacity_ * 2;
        std::unique_ptr<T[]> block(new T[capacity]);
        std::memcpy(static_cast<void*>(block.get()), data(), size_ * sizeof(T));
        heap_ = std::move(block);
        capacity_ = capacity;
    }

    T inline_[N];
    std::unique_ptr<T[]> heap_;
    std::size_t size_ = 0;
    std::size_t capacity_ = N;
};

}  // namespace hostkit
