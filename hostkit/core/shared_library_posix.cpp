/*
 * Loads libraries through the dl functions and finds the program's folder through the
 * /proc/self/exe link. A handle from OpenSharedLibrary serves the symbol lookups until it is
 * closed.
 */
#include "shared_library.h"

#include <dlfcn.h>
#include <unistd.h>

namespace hostkit {

namespace {
constexpr std::size_t kMaxPathBytes = 4096;
}  // namespace

const char kModuleFileName[] = "libqrb.so";

void* OpenSharedLibrary(const std::string& path, std::string* error) {
    // RTLD_NOW makes a missing symbol fail here, not at a later call; RTLD_LOCAL keeps the
    // library's symbols from libraries loaded afterwards.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr && error != nullptr) {
        // dlerror clears its message when read, so it is called once.
        const char* why = dlerror();
        *error = why != nullptr ? why : ("cannot load " + path);
    }
    return handle;
}

void* FindLibrarySymbol(void* handle, const char* name) { return dlsym(handle, name); }

void CloseSharedLibrary(void* handle) { dlclose(handle); }

std::string LibraryFileHolding(const void* address) {
    Dl_info info{};
    if (dladdr(address, &info) != 0 && info.dli_fname != nullptr) return info.dli_fname;
    return std::string();
}

std::string ProgramFolder() {
    char buffer[kMaxPathBytes];
    // readlink writes no ending zero; n alone gives the length.
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    const std::string self = n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
    const std::size_t slash = self.find_last_of('/');
    return slash == std::string::npos ? std::string("./") : self.substr(0, slash + 1);
}

}  // namespace hostkit
