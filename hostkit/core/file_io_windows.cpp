#include "file_io.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "file_io_calls.h"
#include "windows_error.h"
#include "windows_text.h"
#include "written_files.h"

namespace hostkit {

namespace {

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// A positioned call: the offset goes with the call, as pread and pwrite
// take it, and the file's own position is left alone.
OVERLAPPED At(std::uint64_t offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
}

}  // namespace

bool RawFile::open(const std::string& path, bool write) {
    close();
    // Shared for deleting too, so that a program ending early can remove a
    // file it is still writing (a descriptor of the C run-time keeps no such
    // share).
    const DWORD access = write ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE handle = CreateFileW(WideOf(path).c_str(), access, share, nullptr, write ? CREATE_ALWAYS : OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error_ = ErrorNumberOfWindowsError(GetLastError());
        return false;
    }
    if (write) NoteWrittenFile(handle);
    fd_ = _open_osfhandle(reinterpret_cast<intptr_t>(handle), (write ? _O_RDWR : _O_RDONLY) | _O_BINARY);
    if (fd_ < 0) {
        error_ = errno;
        CloseHandle(handle);
        return false;
    }
    return true;
}

bool RawFile::duplicate(const RawFile& other) {
    close();
    if (other.fd_ < 0) return false;
    fd_ = _dup(other.fd_);
    return fd_ >= 0;
}

bool RawFile::close() {
    if (fd_ < 0) return true;
    const bool ok = _close(fd_) == 0;
    if (!ok) error_ = errno;
    fd_ = -1;
    return ok;
}

bool RawFile::size(std::uint64_t& bytes) const {
    struct _stat64 st;
    if (_fstat64(fd_, &st) != 0) return false;
    bytes = static_cast<std::uint64_t>(st.st_size);
    return true;
}

std::size_t RawFile::readAt(std::uint64_t offset, void* buffer, std::size_t count) const {
    auto* out = static_cast<unsigned char*>(buffer);
    return MoveInCalls(count, [&](std::size_t done, std::size_t want) -> long long {
        OVERLAPPED at = At(offset + done);
        DWORD got = 0;
        if (ReadFile(HandleOf(fd_), out + done, static_cast<DWORD>(want), &got, &at)) return got;
        const DWORD error = GetLastError();
        // Reading at or past the end is the end, not a failure.
        if (error == ERROR_HANDLE_EOF) return 0;
        error_ = ErrorNumberOfWindowsError(error);
        return -1;
    });
}

// The system's own calls rather than the C run-time's: that one reports a
// short write, as the one that fills a disk, with no error number, where
// the next call here says why.
std::size_t RawFile::writeAt(std::uint64_t offset, const void* data, std::size_t count) const {
    const auto* in = static_cast<const unsigned char*>(data);
    return MoveInCalls(count, [&](std::size_t done, std::size_t want) -> long long {
        OVERLAPPED at = At(offset + done);
        DWORD put = 0;
        if (!WriteFile(HandleOf(fd_), in + done, static_cast<DWORD>(want), &put, &at)) {
            error_ = ErrorNumberOfWindowsError(GetLastError());
            return -1;
        }
        if (put == 0) error_ = EIO;
        return put;
    });
}

// Files are read through blocks here: a mapped view of a file that another
// program cuts short would fault where a read just comes back short.
std::size_t RawFile::mapAlignment() { return 0; }

const std::uint8_t* RawFile::map(std::uint64_t, std::size_t) const { return nullptr; }

void RawFile::unmap(const std::uint8_t*, std::size_t) {}

}  // namespace hostkit
