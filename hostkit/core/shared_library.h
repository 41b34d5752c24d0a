// The platform's loader of shared libraries (dlopen on POSIX systems,
// LoadLibrary on Windows) and where the running program and its libraries
// lie. One implementation per platform: shared_library_posix.cpp and
// shared_library_windows.cpp.
#pragma once

#include <string>

namespace hostkit {

// The module library's file name on this platform.
extern const char kModuleFileName[];

// A handle, or null with the loader's reason in error (when given).
void* OpenSharedLibrary(const std::string& path, std::string* error);
// The named entry point, or null.
void* FindLibrarySymbol(void* handle, const char* name);
void CloseSharedLibrary(void* handle);

// The file of the loaded library (or program) that holds address; empty
// when the loader cannot tell.
std::string LibraryFileHolding(const void* address);
// The folder of the running program, ending in a separator.
std::string ProgramFolder();

}  // namespace hostkit
