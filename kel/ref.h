// KelRef: holds one reference to an IKel object and releases it when it goes
// out of scope. It takes a pointer only by name: adopt() takes over a reference
// the caller already owns, share() adds one of its own; handOut() gives its
// reference to an out-argument. One pointer in size, so
// an object's layout is the same whether a field is a KelRef or a raw pointer.
#pragma once

#include <cstddef>
#include <utility>

#include "kel/unknown.h"

template <class T>
class KelRef {
public:
    KelRef() = default;
    KelRef(const KelRef&) = delete;
    KelRef& operator=(const KelRef&) = delete;
    KelRef(KelRef&& other) noexcept : p_(other.detach()) {}
    KelRef& operator=(KelRef&& other) noexcept {
        if (this != &other) adopt(other.detach());
        return *this;
    }
    ~KelRef() { reset(); }

    static KelRef Adopt(T* p) {
        KelRef ref;
        ref.p_ = p;
        return ref;
    }
    static KelRef Share(T* p) {
        KelRef ref;
        ref.share(p);
        return ref;
    }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    friend bool operator==(const KelRef& ref, std::nullptr_t) { return ref.p_ == nullptr; }
    friend bool operator!=(const KelRef& ref, std::nullptr_t) { return ref.p_ != nullptr; }

    // Takes over the caller's reference to p (null allowed), releasing the old one.
    void adopt(T* p) {
        T* old = p_;
        p_ = p;
        if (old != nullptr) old->Release();
    }
    // Holds a reference of its own to p (null allowed), releasing the old one.
    void share(T* p) {
        if (p != nullptr) p->AddRef();
        adopt(p);
    }
    void reset() { adopt(nullptr); }
    // Hands the reference over to the caller.
    T* detach() { return std::exchange(p_, nullptr); }

    // Hands the reference over through an out-argument (null when this
    // holds none): the one way a reference leaves a holder through a T**.
    template <class U>
    void handOut(U** out) {
        *out = detach();
    }

    // Place for an out-argument that hands over one reference.
    T** put() {
        reset();
        return &p_;
    }

    // Asks object for T by T's own interface ID, so the ID and the holder's
    // type cannot disagree.
    KelResult queryFrom(IKelUnknown* object) { return object->QueryInterface(&T::kIid, untypedPut()); }

    // Makes a new object of classId through a host callback, asking for T.
    template <class Callback>
    KelResult createFrom(Callback* callback, const KelGuid& classId) {
        return callback->CreateInstance(&classId, &T::kIid, untypedPut());
    }

private:
    void** untypedPut() { return reinterpret_cast<void**>(put()); }

    T* p_ = nullptr;
};
