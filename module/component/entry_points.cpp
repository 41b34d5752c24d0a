#include "kel/entry_points.h"

#include "class_table.h"
#include "interface_object.h"
#include "kel/ids.h"

namespace {

// A visitor result that ends a walk on purpose: the first match answers.
constexpr KelResult kWalkStop = 1;

KelResult CountClass(const KelGuid&, std::uint32_t, std::uint32_t, KelClassCreateFn, KelClassDestroyFn, void* ctx) {
    ++*static_cast<std::uint32_t*>(ctx);
    return kResOk;
}

KelResult CountInterface(const KelGuid&, std::uint32_t, const KelGuid&, std::uint32_t, KelInterfaceCreateFn,
                         void* ctx) {
    ++*static_cast<std::uint32_t*>(ctx);
    return kResOk;
}

KelResult WriteClass(const KelGuid& classId, std::uint32_t version, std::uint32_t, KelClassCreateFn,
                     KelClassDestroyFn, void* ctx) {
    KelClassInfoEntry*& next = *static_cast<KelClassInfoEntry**>(ctx);
    next->classId = classId;
    next->classVersion = version;
    next->interfaceId = kIidIClassFactory;
    next->entryKind = kEntryKindClass;
    ++next;
    return kResOk;
}

KelResult WriteInterface(const KelGuid& classId, std::uint32_t version, const KelGuid& iid, std::uint32_t kind,
                         KelInterfaceCreateFn, void* ctx) {
    KelClassInfoEntry*& next = *static_cast<KelClassInfoEntry**>(ctx);
    next->classId = classId;
    next->classVersion = version;
    next->interfaceId = iid;
    next->entryKind = kind;
    ++next;
    return kResOk;
}

struct ClassForm {
    std::uint32_t instanceSize;
    KelClassCreateFn create;
    KelClassDestroyFn destroy;
};

KelResult NoteClassForm(const KelGuid&, std::uint32_t, std::uint32_t size, KelClassCreateFn create,
                        KelClassDestroyFn destroy, void* ctx) {
    ClassForm* form = static_cast<ClassForm*>(ctx);
    form->instanceSize = size;
    form->create = create;
    form->destroy = destroy;
    return kWalkStop;
}

struct InterfaceSearch {
    const KelGuid* iid;
    KelInterfaceCreateFn create;
};

KelResult FindInterface(const KelGuid&, std::uint32_t, const KelGuid& iid, std::uint32_t, KelInterfaceCreateFn create,
                        void* ctx) {
    InterfaceSearch* search = static_cast<InterfaceSearch*>(ctx);
    if (!GuidEqual(iid, *search->iid)) return kResOk;
    search->create = create;
    return kWalkStop;
}

// A class ID that is absent or the null GUID names no class: the walk then
// takes every class, so the first class in table order answers.
const KelGuid* ClassFilter(const KelGuid* classId) {
    return classId == nullptr || GuidIsNull(*classId) ? nullptr : classId;
}

}  // namespace

extern "C" KelResult KEL_CALL DllGetClassInfo(HostAllocator* allocator, KelClassInfoEntry** table) {
    if (table == nullptr) return kResBadParameter;
    if (allocator == nullptr) {
        *table = nullptr;
        return kResBadParameter;
    }
    std::uint32_t count = 0;
    WalkClassTable(nullptr, CountClass, CountInterface, &count);
    auto* block = static_cast<KelClassInfoEntry*>(
        allocator->Alloc(static_cast<std::uint32_t>((count + 1) * sizeof(KelClassInfoEntry))));
    *table = block;
    if (block == nullptr) return kResOutOfMemory;
    KelClassInfoEntry* next = block;
    WalkClassTable(nullptr, WriteClass, WriteInterface, &next);
    next->classId = kNullGuid;
    next->classVersion = 0;
    next->interfaceId = kNullGuid;
    next->entryKind = 0;
    return kResOk;
}

extern "C" KelResult KEL_CALL DllGetClassForm(const KelGuid* classId, std::uint32_t* instanceSize,
                                              KelClassCreateFn* classCreate, KelClassDestroyFn* classDestroy) {
    if (instanceSize == nullptr || classCreate == nullptr || classDestroy == nullptr) return kResBadParameter;
    ClassForm form{0, nullptr, nullptr};
    if (WalkClassTable(ClassFilter(classId), NoteClassForm, nullptr, &form) != kWalkStop) return kResNoClass;
    *instanceSize = form.instanceSize;
    *classCreate = form.create;
    *classDestroy = form.destroy;
    return kResOk;
}

extern "C" KelResult KEL_CALL DllGetInterface(IKelUnknown* classObject, const KelGuid* classId, const KelGuid* iid,
                                              void** out) {
    if (iid == nullptr || out == nullptr || classObject == nullptr) return kResBadParameter;
    InterfaceSearch search{iid, nullptr};
    if (WalkClassTable(ClassFilter(classId), nullptr, FindInterface, &search) != kWalkStop) return kResNoInterface;
    return search.create(classObject, out);
}

extern "C" KelResult KEL_CALL DllGetClassObject(const KelGuid*, const KelGuid*, void**) { return kResNoClass; }

extern "C" KelResult KEL_CALL DllCanUnloadNow() { return LiveObjectCount() == 0 ? kResOk : kResStillInUse; }
