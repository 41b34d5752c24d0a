// The class object: a block the host allocates and owns, a six-word header
// followed by the class's instance data (whose size the module names).
#pragma once

#include <cstddef>
#include <cstdint>

#include "kel/host_services.h"

struct KelClassObjectHeader {
    void* operations;          // word 0: the class object's own IKelUnknown table
    void* hostWord1;           // belongs to the host
    HostCallback* callback;    // word 2
    HostAllocator* allocator;  // word 3
    void* hostWord4;           // belongs to the host
    void* hostWord5;           // belongs to the host
};
inline constexpr std::size_t kClassHeaderWords = 6;
static_assert(sizeof(KelClassObjectHeader) == kClassHeaderWords * sizeof(void*), "six pointer-sized words");
static_assert(offsetof(KelClassObjectHeader, callback) == 2 * sizeof(void*), "word 2 holds the callback");
static_assert(offsetof(KelClassObjectHeader, allocator) == 3 * sizeof(void*), "word 3 holds the allocator");

inline KelClassObjectHeader* ClassHeader(IKelUnknown* classObject) {
    return reinterpret_cast<KelClassObjectHeader*>(classObject);
}
inline HostCallback* ClassCallback(IKelUnknown* classObject) { return ClassHeader(classObject)->callback; }
inline HostAllocator* ClassAllocator(IKelUnknown* classObject) { return ClassHeader(classObject)->allocator; }
