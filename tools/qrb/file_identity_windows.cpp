/*
 * Identifies a file by its volume serial number and file index, read through a briefly opened
 * handle.
 */
#include "file_identity.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "hostkit/core/windows_text.h"

namespace qrbtool {

namespace {
constexpr unsigned kHighShift = 32;
}

// The backup flag lets directories be opened too.
bool IdentityOf(const std::string& path, FileIdentity& identity) {
    // Looked at without reading, and without keeping anyone from anything.
    const HANDLE h = CreateFileW(hostkit::WideOf(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const BOOL known = GetFileInformationByHandle(h, &info);
    // Closed before the result is tested, so that both outcomes release the handle.
    CloseHandle(h);
    if (!known) return false;
    identity.device = info.dwVolumeSerialNumber;
    // Widened before the shift, since shifting a 32-bit value by 32 is undefined.
    identity.file = (static_cast<std::uint64_t>(info.nFileIndexHigh) << kHighShift) | info.nFileIndexLow;
    return true;
}

}  // namespace qrbtool
