// The module's five entry points and the records they exchange.
#pragma once

#include <cstdint>

#include "kel/host_services.h"

using KelClassCreateFn = KelResult(KEL_CALL*)(IKelUnknown* classObject);
using KelClassDestroyFn = void(KEL_CALL*)(IKelUnknown* classObject);
using KelInterfaceCreateFn = KelResult(KEL_CALL*)(IKelUnknown* classObject, void** out);

// One 40-byte entry of the class-info table.
struct KelClassInfoEntry {
    KelGuid classId;
    std::uint32_t classVersion;
    KelGuid interfaceId;
    std::uint32_t entryKind;
};
// 16 bytes of GUID, 4 of version, 16 of GUID and 4 of kind make 40 without padding; a new or
// widened field would break the table's layout.
static_assert(sizeof(KelClassInfoEntry) == 40, "class-info entries are 40 bytes");

inline constexpr std::uint32_t kClassVersion = 0x020100C0u;
inline constexpr std::uint32_t kEntryKindClass = 1;
// Tells apart the entries of one table through entryKind.
inline constexpr std::uint32_t kEntryKindInterface = 2;

#if defined(_WIN32)
#define KEL_EXPORT
#else
// Keeps the entry points visible in a library built with hidden visibility. On Windows the macro
// is empty, so the build has to export the names.
#define KEL_EXPORT __attribute__((visibility("default")))
#endif

using DllGetClassInfoFn = KelResult(KEL_CALL*)(HostAllocator* allocator, KelClassInfoEntry** table);
using DllGetClassFormFn = KelResult(KEL_CALL*)(const KelGuid* classId, std::uint32_t* instanceSize,
                                               KelClassCreateFn* classCreate, KelClassDestroyFn* classDestroy);
using DllGetInterfaceFn = KelResult(KEL_CALL*)(IKelUnknown* classObject, const KelGuid* classId, const KelGuid* iid,
                                               void** out);
using DllGetClassObjectFn = KelResult(KEL_CALL*)(const KelGuid* classId, const KelGuid* iid, void** out);
using DllCanUnloadNowFn = KelResult(KEL_CALL*)();

extern "C" {
// C linkage keeps the name unmangled for lookup at run time; the signature must match
// DllGetClassInfoFn, as a looked-up pointer carries no type to check.
KEL_EXPORT KelResult KEL_CALL DllGetClassInfo(HostAllocator* allocator, KelClassInfoEntry** table);
// Answers through three out-pointers: the instance size and the pair of functions that take the
// class object.
KEL_EXPORT KelResult KEL_CALL DllGetClassForm(const KelGuid* classId, std::uint32_t* instanceSize,
                                              KelClassCreateFn* classCreate, KelClassDestroyFn* classDestroy);
KEL_EXPORT KelResult KEL_CALL DllGetInterface(IKelUnknown* classObject, const KelGuid* classId, const KelGuid* iid,
                                              void** out);
KEL_EXPORT KelResult KEL_CALL DllGetClassObject(const KelGuid* classId, const KelGuid* iid, void** out);
// Takes no arguments, so its answer can rest only on state the module keeps itself.
KEL_EXPORT KelResult KEL_CALL DllCanUnloadNow();
}
