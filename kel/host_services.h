// The general host objects, as the module sees them. Operations follow the
// three of IKelUnknown in table order; skipped slots keep their places.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kel/unknown.h"

// Makes new host objects; also answers the memory and support-file IDs.
class HostCallback : public IKelUnknown {
public:
    virtual KelResult KEL_CALL CreateInstance(const KelGuid* classId, const KelGuid* iid, void** out) = 0;
};

// Blocks of undefined contents, or null.
class HostAllocator : public IKelUnknown {
public:
    virtual void* KEL_CALL Alloc(std::uint32_t size) = 0;
    virtual void KEL_CALL Free(void* block) = 0;
};

// A byte stream with absolute unsigned 32-bit positions.
class HostStream : public IKelUnknown {
public:
    virtual KelResult KEL_CALL Open(std::uint32_t access, std::uint32_t variant) = 0;
    virtual KelResult KEL_CALL Close() = 0;
    virtual KelResult KEL_CALL Read(void* buffer, std::uint32_t count, std::uint32_t* actual) = 0;
    KEL_SKIPPED_SLOT(1);
    virtual KelResult KEL_CALL Write(const void* data, std::uint32_t count, std::uint32_t* actual) = 0;
    virtual KelResult KEL_CALL GetPosition(std::uint32_t* position) = 0;
    virtual KelResult KEL_CALL SetPosition(std::uint32_t position) = 0;
    virtual KelResult KEL_CALL GetEnd(std::uint32_t* end) = 0;
    virtual KelResult KEL_CALL Flush() = 0;
};

// Value type codes of HostDict entries.
inline constexpr std::uint32_t kDictTypeInterface = 1;  // an interface pointer, pointer-sized
inline constexpr std::uint32_t kDictTypeInt32 = 3;      // 4 bytes
inline constexpr std::uint32_t kDictTypeGuid = 7;       // 16 bytes
inline constexpr std::uint32_t kDictTypeGuidList = 8;   // 16 bytes per entry
inline constexpr std::uint32_t kDictTypeText = 9;       // NUL-terminated; Put size 0
inline constexpr std::uint32_t kDictInterfaceSize = sizeof(void*);
inline constexpr std::uint32_t kDictInt32Size = 4;
inline constexpr std::uint32_t kDictGuidSize = 16;
#if defined(__i386__) || defined(_M_IX86)
static_assert(kDictInterfaceSize == 4, "an interface value is 4 bytes on the 32-bit target");
#endif

// A typed dictionary keyed by NUL-terminated text.
class HostDict : public IKelUnknown {
public:
    KEL_SKIPPED_SLOT(1);
    KEL_SKIPPED_SLOT(2);
    virtual KelResult KEL_CALL Get(std::uint32_t type, void* buffer, std::uint32_t size, const char* key) = 0;
    virtual KelResult KEL_CALL Put(std::uint32_t type, const void* data, std::uint32_t size, const char* key) = 0;
    KEL_SKIPPED_SLOT(3);
    virtual KelResult KEL_CALL Count(std::uint32_t* count) = 0;
    virtual KelResult KEL_CALL GetEntry(std::uint32_t index, std::uint32_t* type, std::uint32_t reserved, const char** key) = 0;
};

// The 20-byte open parameters of a file stream.
struct KelOpenSpec {
    std::uint16_t formatCode;
    std::uint16_t padding;
    std::uint32_t word4;
    std::uint32_t word8;
    std::uint32_t word12;
    std::uint32_t word16;
};
static_assert(sizeof(KelOpenSpec) == 20, "open parameters are 20 bytes");

// File services, interface one: new streams on a host file reference.
class FileAccess : public IKelUnknown {
public:
    static constexpr KelGuid kIid{0x4B454C20, 0x0004, 0x4E00, {0x9A, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04}};
    KEL_SKIPPED_SLOT(1);
    KEL_SKIPPED_SLOT(2);
    KEL_SKIPPED_SLOT(3);
    KEL_SKIPPED_SLOT(4);
    KEL_SKIPPED_SLOT(5);
    KEL_SKIPPED_SLOT(6);
    virtual KelResult KEL_CALL NewReadStream(IKelUnknown* file, KelOpenSpec* openSpec, HostStream** stream) = 0;
    virtual KelResult KEL_CALL NewWriteStream(IKelUnknown* file, HostStream** stream) = 0;
};

// File services, interface two: the format code registered under a name.
class FormatLookup : public IKelUnknown {
public:
    static constexpr KelGuid kIid{0x4B454C20, 0x0005, 0x4E00, {0x9A, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05}};
    virtual KelResult KEL_CALL LookupFormat(const char* name, std::uint16_t* code) = 0;
};

// Handle memory for large transfer buffers.
using KelHandle = void*;

class HostMemory : public IKelUnknown {
public:
    static constexpr KelGuid kIid{0x4B454C20, 0x0006, 0x4E00, {0x9A, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x06}};
    virtual KelHandle KEL_CALL NewHandle(std::uint32_t size) = 0;
    KEL_SKIPPED_SLOT(1);
    virtual void KEL_CALL FreeHandle(KelHandle handle) = 0;
    KEL_SKIPPED_SLOT(2);
    KEL_SKIPPED_SLOT(3);
    virtual void* KEL_CALL Lock(KelHandle handle) = 0;
    virtual void KEL_CALL Unlock(KelHandle handle) = 0;
};
