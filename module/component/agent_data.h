// The agent class's instance data, behind the class object's header.
#pragma once

#include <cstdint>

#include "kel/class_object.h"
#include "kel/sound_format.h"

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
