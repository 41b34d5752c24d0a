#include "shared_library.h"

#include <cstring>

#include "kel/entry_points.h"

namespace hostkit {

// A WebAssembly program is one module with no libraries to load beside it:
// the plug-in module is linked in, and opening its library hands out its
// entry points by name, as the system's loader would from the file.
const char kModuleFileName[] = "libqrb.so";

namespace {

struct EntryPoint {
    const char* name;
    void* address;
};

const EntryPoint* EntryPoints() {
    static const EntryPoint table[] = {
        {"DllGetClassInfo", reinterpret_cast<void*>(&DllGetClassInfo)},
        {"DllGetClassForm", reinterpret_cast<void*>(&DllGetClassForm)},
        {"DllGetInterface", reinterpret_cast<void*>(&DllGetInterface)},
        {"DllGetClassObject", reinterpret_cast<void*>(&DllGetClassObject)},
        {"DllCanUnloadNow", reinterpret_cast<void*>(&DllCanUnloadNow)},
        {nullptr, nullptr},
    };
    return table;
}

// The one library there is; its handle is this object's address.
char linkedModule;

constexpr char kProgramFolder[] = "/";

}  // namespace

void* OpenSharedLibrary(const std::string& path, std::string* error) {
    const std::size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name == kModuleFileName) return &linkedModule;
    if (error != nullptr) *error = path + ": no such library in this build (only the module is linked in)";
    return nullptr;
}

void* FindLibrarySymbol(void* handle, const char* name) {
    if (handle != &linkedModule) return nullptr;
    for (const EntryPoint* e = EntryPoints(); e->name != nullptr; ++e)
        if (std::strcmp(e->name, name) == 0) return e->address;
    return nullptr;
}

void CloseSharedLibrary(void*) {}

std::string LibraryFileHolding(const void*) { return std::string(); }

std::string ProgramFolder() { return kProgramFolder; }

}  // namespace hostkit
