#include "written_files.h"

#include <atomic>
#include <cstddef>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace hostkit {

namespace {

// More than a command ever has open at once for writing.
constexpr std::size_t kNotedHandles = 64;

std::atomic<void*> gHandles[kNotedHandles];
std::atomic<std::size_t> gNext{0};

}  // namespace

void NoteWrittenFile(void* handle) { gHandles[gNext++ % kNotedHandles] = handle; }

void CloseWrittenFiles() {
    for (std::atomic<void*>& slot : gHandles) {
        void* handle = slot.exchange(nullptr);
        if (handle != nullptr) CloseHandle(static_cast<HANDLE>(handle));
    }
}

}  // namespace hostkit
