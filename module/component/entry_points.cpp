/*
 * Answers the host from the class table: which classes and interfaces there are, how big a class
 * object must be and which callbacks go with it, and how to make an interface on such an object.
 * DllGetClassForm supplies the size and callbacks for the class object that DllGetInterface later
 * receives. DllCanUnloadNow reads a count that interface objects raise in Create and lower in
 * their last Release.
 */
#include "kel/entry_points.h"

#include "class_table.h"
#include "interface_object.h"
#include "kel/ids.h"

namespace {

// A class ID that is absent or the null GUID names no class: every class then
// matches, so the first class in table order answers.
bool ClassMatches(const KelGuid* classId, const QrbClassEntry& entry) {
    return classId == nullptr || GuidIsNull(*classId) || GuidEqual(*classId, *entry.classId);
}

}  // namespace

extern "C" KelResult KEL_CALL DllGetClassInfo(HostAllocator* allocator, KelClassInfoEntry** table) {
    if (table == nullptr) return kResBadParameter;
    if (allocator == nullptr) {
        *table = nullptr;
        return kResBadParameter;
    }
    std::uint32_t count = 0;
    // One entry per class plus one per interface: 8 for the agent, 4 for the decompressor and 2
    // for the file enumerator make 14, and the closing null entry brings the block to 15.
    for (const QrbClassEntry& entry : ClassTable()) count += 1 + static_cast<std::uint32_t>(entry.interfaces.count);
    auto* block = static_cast<KelClassInfoEntry*>(
        allocator->Alloc(static_cast<std::uint32_t>((count + 1) * sizeof(KelClassInfoEntry))));
    *table = block;
    // The caller's pointer is already null here when the allocation failed.
    if (block == nullptr) return kResOutOfMemory;
    KelClassInfoEntry* next = block;
    for (const QrbClassEntry& entry : ClassTable()) {
        *next++ = {*entry.classId, kClassVersion, kIidIClassFactory, kEntryKindClass};
        for (const QrbInterfaceEntry& iface : entry.interfaces)
            *next++ = {*entry.classId, kClassVersion, *iface.interfaceId, kEntryKindInterface};
    }
    *next = {kNullGuid, 0, kNullGuid, 0};
    return kResOk;
}

extern "C" KelResult KEL_CALL DllGetClassForm(const KelGuid* classId, std::uint32_t* instanceSize,
                                              KelClassCreateFn* classCreate, KelClassDestroyFn* classDestroy) {
    if (instanceSize == nullptr || classCreate == nullptr || classDestroy == nullptr) return kResBadParameter;
    for (const QrbClassEntry& entry : ClassTable()) {
        if (!ClassMatches(classId, entry)) continue;
        *instanceSize = entry.instanceSize;
        *classCreate = entry.classCreate;
        *classDestroy = entry.classDestroy;
        return kResOk;
    }
    return kResNoClass;
}

extern "C" KelResult KEL_CALL DllGetInterface(IKelUnknown* classObject, const KelGuid* classId, const KelGuid* iid,
                                              void** out) {
    if (iid == nullptr || out == nullptr || classObject == nullptr) return kResBadParameter;
    for (const QrbClassEntry& entry : ClassTable()) {
        if (!ClassMatches(classId, entry)) continue;
        // Without a class ID, a miss here moves on to the next class; IKelRegister is in two
        // lists, and the agent's wins.
        for (const QrbInterfaceEntry& iface : entry.interfaces)
            if (GuidEqual(*iid, *iface.interfaceId)) return iface.create(classObject, out);
    }
    return kResNoInterface;
}

// Refuses every request and leaves the output pointer unwritten.
extern "C" KelResult KEL_CALL DllGetClassObject(const KelGuid*, const KelGuid*, void**) { return kResNoClass; }

extern "C" KelResult KEL_CALL DllCanUnloadNow() { return LiveObjectCount() == 0 ? kResOk : kResStillInUse; }
