/*
 * Loads libraries, looks up their entry points and finds module folders through the Windows API,
 * turning paths between the UTF-8 used here and the wide strings it takes.
 */
#include "shared_library.h"

// Lean: the full header declares its own DllGetClassObject and DllCanUnloadNow.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "windows_text.h"

namespace hostkit {

const char kModuleFileName[] = "qrb.dll";

void* OpenSharedLibrary(const std::string& path, std::string* error) {
    HMODULE handle = LoadLibraryW(WideOf(path).c_str());
    if (handle == nullptr && error != nullptr)
        *error = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
    return reinterpret_cast<void*>(handle);
}

void* FindLibrarySymbol(void* handle, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(handle), name));
}

void CloseSharedLibrary(void* handle) { FreeLibrary(reinterpret_cast<HMODULE>(handle)); }

namespace {

std::string FileOf(HMODULE module) {
    wchar_t buffer[MAX_PATH];
    // The count leaves out the terminator, so MAX_PATH itself means the path was cut: such a path
    // is dropped, not returned in part.
    const DWORD n = GetModuleFileNameW(module, buffer, MAX_PATH);
    return n > 0 && n < MAX_PATH ? Utf8Of(buffer, n) : std::string();
}

}  // namespace

std::string LibraryFileHolding(const void* address) {
    HMODULE module = nullptr;
    // The reference count stays as it was, so there is nothing to free afterwards.
    const DWORD flags = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
    if (!GetModuleHandleExW(flags, static_cast<LPCWSTR>(address), &module)) return std::string();
    return FileOf(module);
}

std::string ProgramFolder() {
    // A null module stands for the program's own file.
    const std::string self = FileOf(nullptr);
    const std::size_t slash = self.find_last_of("\\/");
    return slash == std::string::npos ? std::string(".\\") : self.substr(0, slash + 1);
}

}  // namespace hostkit
