#include "loader.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "faults.h"
#include "kel/ids.h"
#include "kel/module_interfaces.h"
#include "shared_library.h"

namespace hostkit {

// Per-class state kept outside the object, because the six-word header has only word 1 to spare
// for the host.
struct ClassBookkeeping {
    KelGuid classId;
    ModuleLibrary* library;
    std::uint32_t refs;
    KelClassDestroyFn destroy;
};

namespace {

template <class Fn>
bool Resolve(void* handle, const char* name, Fn& fn, std::string* error) {
    void* symbol = FindLibrarySymbol(handle, name);
    if (symbol == nullptr) {
        if (error != nullptr) *error = std::string("the library lacks the entry point ") + name;
        return false;
    }
    // Copies the pointer's bits, since a direct cast from an object pointer to a function pointer
    // is only conditionally supported in C++.
    std::memcpy(&fn, &symbol, sizeof(fn));
    return true;
}

}  // namespace

std::unique_ptr<ModuleLibrary> ModuleLibrary::load(const std::string& path, std::string* error) {
    void* handle = OpenSharedLibrary(path, error);
    if (handle == nullptr) return nullptr;
    std::unique_ptr<ModuleLibrary> library(new ModuleLibrary());
    library->handle_ = handle;
    library->path_ = path;
    if (!Resolve(handle, "DllGetClassInfo", library->getClassInfo, error) ||
        !Resolve(handle, "DllGetClassForm", library->getClassForm, error) ||
        !Resolve(handle, "DllGetInterface", library->getInterface, error) ||
        !Resolve(handle, "DllGetClassObject", library->getClassObject, error) ||
        !Resolve(handle, "DllCanUnloadNow", library->canUnloadNow, error)) {
        CloseSharedLibrary(handle);
        // Cleared before the library object dies: its destructor calls unload, which would
        // otherwise call canUnloadNow, possibly still null, and close the handle twice.
        library->handle_ = nullptr;
        return nullptr;
    }
    return library;
}

bool ModuleLibrary::unload() {
    if (handle_ == nullptr) return true;
    if (canUnloadNow() != kResOk) return false;
    CloseSharedLibrary(handle_);
    handle_ = nullptr;
    return true;
}

ModuleLibrary::~ModuleLibrary() { unload(); }

std::string ModulePathBesideProgram() { return ProgramFolder() + kModuleFileName; }

KelResult ClassObject::QueryInterface(const KelGuid* iid, void** out) {
    if (out == nullptr) return kResBadParameter;
    *out = nullptr;
    if (FaultHit("ClassObject::QueryInterface")) return FaultCode();
    // A new interface object for every query.
    return book_->library->getInterface(this, &book_->classId, iid, out);
}

std::uint32_t ClassObject::AddRef() { return ++book_->refs; }

// Reaching 0 destroys nothing. LoadedModule owns the object, and the count, which starts at 0, is
// there to be read through refCount.
std::uint32_t ClassObject::Release() { return --book_->refs; }

std::uint32_t ClassObject::refCount() const { return book_->refs; }

const KelGuid& ClassObject::classId() const { return book_->classId; }

LoadedModule::LoadedModule(Host& host, ModuleLibrary& library) : host_(host), library_(library) {}

LoadedModule::~LoadedModule() {
    for (ClassObject* object : classObjects_) {
        ClassBookkeeping* book = object->book_;
        // The module's destroy needs a whole object, so it runs first. The object was built by
        // placement new, so its destructor is called by hand before the block goes back to the
        // allocator.
        book->destroy(object);
        object->~ClassObject();
        host_.allocator()->Free(object);
        delete book;
    }
}

KelResult LoadedModule::start() {
    KelClassInfoEntry* table = nullptr;
    KelResult r = library_.getClassInfo(host_.allocator(), &table);
    if (r != kResOk) return r;
    // Only an entry with both IDs null ends the table; one with a single null ID is still copied.
    for (const KelClassInfoEntry* e = table; !(GuidIsNull(e->classId) && GuidIsNull(e->interfaceId)); ++e)
        classInfo_.push_back(*e);
    host_.allocator()->Free(table);

    for (const KelClassInfoEntry& entry : classInfo_) {
        if (entry.entryKind != kEntryKindClass) continue;
        std::uint32_t size = 0;
        KelClassCreateFn create = nullptr;
        KelClassDestroyFn destroy = nullptr;
        r = library_.getClassForm(&entry.classId, &size, &create, &destroy);
        if (r != kResOk) return r;
        // The size must cover the header plus instance data. With 8-byte pointers the header takes
        // 48 bytes, so 40 is refused and 64 leaves 16 for the class.
        if (size < sizeof(ClassObject)) return kResBadParameter;
        void* block = host_.allocator()->Alloc(size);
        if (block == nullptr) return kResOutOfMemory;
        auto* book = new ClassBookkeeping{entry.classId, &library_, 0, destroy};
        auto* object = new (block) ClassObject(book, host_.callback(), host_.allocator());
        // Recorded before create runs, so that after a failed create the destructor still calls
        // destroy and frees the block and its bookkeeping.
        classObjects_.push_back(object);
        r = create(object);
        if (r != kResOk) return r;
    }
    return kResOk;
}

ClassObject* LoadedModule::classObject(const KelGuid& classId) const {
    for (ClassObject* object : classObjects_)
        if (GuidEqual(object->classId(), classId)) return object;
    return nullptr;
}

KelResult LoadedModule::query(const KelGuid& classId, const KelGuid& iid, void** out) const {
    ClassObject* object = classObject(classId);
    if (object == nullptr) {
        *out = nullptr;
        return kResNoClass;
    }
    return object->QueryInterface(&iid, out);
}

KelResult LoadedModule::registerClasses(void* context) {
    for (const KelClassInfoEntry& entry : classInfo_) {
        if (entry.entryKind == kEntryKindClass || !GuidEqual(entry.interfaceId, IKelRegister::kIid)) continue;
        KelRef<IKelRegister> reg;
        KelResult r = get(entry.classId, reg);
        if (r != kResOk) return r;
        r = reg->Register(host_.registrar(), context);
        reg.reset();
        if (r != kResOk) return r;
    }
    return kResOk;
}

std::unique_ptr<HostSession> HostSession::open(const std::string& modulePath, std::string* error,
                                               std::unique_ptr<CodecHooks> codecs) {
    std::unique_ptr<HostSession> session(new HostSession());
    session->host_ = std::make_unique<Host>();
    if (codecs) session->host_->setCodecs(std::move(codecs));
    session->library_ = ModuleLibrary::load(modulePath, error);
    if (!session->library_) return nullptr;
    session->module_ = std::make_unique<LoadedModule>(*session->host_, *session->library_);
    KelResult r = session->module_->start();
    if (r == kResOk) r = session->module_->registerClasses();
    if (r != kResOk) {
        if (error != nullptr) {
            char text[80];
            std::snprintf(text, sizeof(text), "the module failed to start (0x%08X)", static_cast<unsigned>(r));
            *error = text;
        }
        return nullptr;
    }
    return session;
}

HostSession::~HostSession() {
    // The order matters: the class objects' destroy functions live in the library, and their
    // blocks go back to the host's allocator.
    module_.reset();
    library_.reset();
    host_.reset();
}

}  // namespace hostkit
