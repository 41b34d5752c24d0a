// A holder that releases one host reference when it leaves scope.
#pragma once

#include <cstddef>

template <class T>
class HostRef {
public:
    HostRef() = default;
    explicit HostRef(T* p) : p_(p) {}
    HostRef(const HostRef&) = delete;
    HostRef& operator=(const HostRef&) = delete;
    ~HostRef() { reset(); }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

    // Place for an out-argument that hands over one reference.
    T** put() {
        reset();
        return &p_;
    }
    void** putVoid() { return reinterpret_cast<void**>(put()); }

    void reset(T* p = nullptr) {
        if (p_ != nullptr) p_->Release();
        p_ = p;
    }
    T* detach() {
        T* p = p_;
        p_ = nullptr;
        return p;
    }

private:
    T* p_ = nullptr;
};

// Replaces an owned reference field: takes a reference to the new value
// (null allowed), then releases the old one.
template <class T>
void ReplaceRef(T*& field, T* value) {
    if (value != nullptr) value->AddRef();
    T* old = field;
    field = value;
    if (old != nullptr) old->Release();
}

template <class T>
void ClearRef(T*& field) {
    T* old = field;
    field = nullptr;
    if (old != nullptr) old->Release();
}
