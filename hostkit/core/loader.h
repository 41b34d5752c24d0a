// Loads the module library through the platform's loader, resolves its five
// entry points by name, and makes class objects as the host makes them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host.h"
#include "kel/entry_points.h"
#include "kel/ref.h"

namespace hostkit {

class ModuleLibrary {
public:
    // Null with a message when the library cannot be opened or lacks one of
    // the five entry points.
    static std::unique_ptr<ModuleLibrary> load(const std::string& path, std::string* error);
    // Unloads only when DllCanUnloadNow says 0; otherwise the library stays.
    ~ModuleLibrary();
    ModuleLibrary(const ModuleLibrary&) = delete;
    ModuleLibrary& operator=(const ModuleLibrary&) = delete;

    DllGetClassInfoFn getClassInfo = nullptr;
    DllGetClassFormFn getClassForm = nullptr;
    DllGetInterfaceFn getInterface = nullptr;
    DllGetClassObjectFn getClassObject = nullptr;
    DllCanUnloadNowFn canUnloadNow = nullptr;

    const std::string& path() const { return path_; }
    bool unloaded() const { return handle_ == nullptr; }
    // Unloads now if the module allows it; true when unloaded.
    bool unload();

private:
    ModuleLibrary() = default;
    void* handle_ = nullptr;
    std::string path_;
};

// The path of the module library beside the running program.
std::string ModulePathBesideProgram();

struct ClassBookkeeping;

// A class object: the six-word header the module reads (word 0 is this
// object's table, word 2 the callback, word 3 the allocator), then the
// class's instance data. The host allocates it with the reported size.
class ClassObject final : public IKelUnknown {
public:
    KelResult KEL_CALL QueryInterface(const KelGuid* iid, void** out) override;
    std::uint32_t KEL_CALL AddRef() override;
    std::uint32_t KEL_CALL Release() override;

    std::uint32_t refCount() const;
    const KelGuid& classId() const;
    unsigned char* instanceData() { return reinterpret_cast<unsigned char*>(this) + sizeof(ClassObject); }

private:
    friend class LoadedModule;
    ClassObject(ClassBookkeeping* book, HostCallback* callback, HostAllocator* allocator)
        : book_(book), callback_(callback), allocator_(allocator) {}
    ~ClassObject() = default;

    ClassBookkeeping* book_;    // word 1: the host's own bookkeeping
    HostCallback* callback_;    // word 2
    HostAllocator* allocator_;  // word 3
    void* word4_ = nullptr;
    void* word5_ = nullptr;
};
static_assert(sizeof(ClassObject) == 6 * sizeof(void*), "class object header is six pointer-sized words");

// The module as one host holds it: its class-info table and one class object
// per class.
class LoadedModule {
public:
    LoadedModule(Host& host, ModuleLibrary& library);
    ~LoadedModule();
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    // Reads the class-info table and makes the class objects.
    KelResult start();
    // Runs Register on every class that offers IKelRegister.
    KelResult registerClasses(void* context = nullptr);

    const std::vector<KelClassInfoEntry>& classInfo() const { return classInfo_; }
    ClassObject* classObject(const KelGuid& classId) const;
    // QueryInterface on the class object of classId, for any interface ID.
    KelResult query(const KelGuid& classId, const KelGuid& iid, void** out) const;
    // The class object of classId asked for T by T's own interface ID, so the
    // ID and the holder's type cannot disagree.
    template <class T>
    KelResult get(const KelGuid& classId, KelRef<T>& out) const {
        return query(classId, T::kIid, reinterpret_cast<void**>(out.put()));
    }
    ModuleLibrary& library() const { return library_; }
    Host& host() const { return host_; }

private:
    Host& host_;
    ModuleLibrary& library_;
    std::vector<KelClassInfoEntry> classInfo_;
    std::vector<ClassObject*> classObjects_;
};

// The usual setting of a host kit user: a host, the module loaded into it,
// its class objects made and its classes registered.
class HostSession {
public:
    // Null with a message on failure.
    static std::unique_ptr<HostSession> open(const std::string& modulePath, std::string* error,
                                             std::unique_ptr<CodecHooks> codecs = nullptr);
    ~HostSession();

    Host& host() { return *host_; }
    LoadedModule& module() { return *module_; }
    ModuleLibrary& library() { return *library_; }

private:
    HostSession() = default;
    std::unique_ptr<Host> host_;
    std::unique_ptr<ModuleLibrary> library_;
    std::unique_ptr<LoadedModule> module_;
};

}  // namespace hostkit
