// The class object: a block the host allocates and owns, a six-word header
// followed by the class's instance data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host_services.h"
#include "sound_format.h"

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

// The agent's instance data: the description of the sound being imported,
// shared by all interface objects of one agent.
struct QrbAgentData {
    SoundFormatRecord description;
    std::uint32_t spare;
};
inline constexpr std::uint32_t kAgentInstanceDataBytes = 356;
static_assert(sizeof(QrbAgentData) == kAgentInstanceDataBytes, "agent instance data is 356 bytes");

inline QrbAgentData* AgentData(IKelUnknown* classObject) {
    return reinterpret_cast<QrbAgentData*>(reinterpret_cast<unsigned char*>(classObject) + sizeof(KelClassObjectHeader));
}

inline constexpr std::uint32_t kAgentInstanceSize =
    static_cast<std::uint32_t>(sizeof(KelClassObjectHeader)) + kAgentInstanceDataBytes;
inline constexpr std::uint32_t kPlainInstanceSize = static_cast<std::uint32_t>(sizeof(KelClassObjectHeader));

#if defined(__i386__) || defined(_M_IX86)
static_assert(sizeof(KelClassObjectHeader) == 24, "24-byte header on the 32-bit target");
static_assert(kAgentInstanceSize == 380, "agent instance size 380 on the 32-bit target");
static_assert(kPlainInstanceSize == 24, "instance size 24 on the 32-bit target");
#endif
