/*
 * Moves bytes between memory and a file at offsets the caller names, with a body for Windows and
 * one for POSIX chosen by _WIN32. A RawFile owns one descriptor, -1 meaning closed, and open and
 * duplicate both close the old one first. Reads and writes loop over capped system calls until the
 * count is met or a call moves nothing, so callers notice the end of the file or an error by a
 * short count. Mapping works on POSIX alone; elsewhere the alignment is 0 and map gives null.
 */
#include "file_io.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>

#if defined(_WIN32)
#include <io.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace hostkit {

namespace {

#if defined(_WIN32)
// Without _O_BINARY the run-time would translate line ends, and byte counts would no longer match
// offsets in the file.
constexpr int kReadFlags = _O_RDONLY | _O_BINARY;
constexpr int kWriteFlags = _O_RDWR | _O_CREAT | _O_TRUNC | _O_BINARY;
constexpr int kNewFileMode = _S_IREAD | _S_IWRITE;
// The Windows run-time has no positioned reads: a seek, then a read.
long long Seek(int fd, std::uint64_t offset) { return _lseeki64(fd, static_cast<long long>(offset), SEEK_SET); }
#else
constexpr int kReadFlags = O_RDONLY | O_CLOEXEC;
constexpr int kWriteFlags = O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC;
// The process's umask is taken off this: with umask 022 a new file gets 0644.
constexpr mode_t kNewFileMode = 0666;
#endif
// The most one system call moves, so that counts fit every platform's types.
constexpr std::size_t kMaxCallBytes = 1u << 30;

}  // namespace

bool RawFile::open(const std::string& path, bool write) {
    close();
#if defined(_WIN32)
    fd_ = _open(path.c_str(), write ? kWriteFlags : kReadFlags, kNewFileMode);
#else
    // A signal may interrupt the open before it has done anything; that case alone is tried again.
    do {
        fd_ = ::open(path.c_str(), write ? kWriteFlags : kReadFlags, kNewFileMode);
    } while (fd_ < 0 && errno == EINTR);
#endif
    if (fd_ < 0) error_ = errno;
    return fd_ >= 0;
}

bool RawFile::duplicate(const RawFile& other) {
    close();
    if (other.fd_ < 0) return false;
#if defined(_WIN32)
    fd_ = _dup(other.fd_);
#else
    // A plain dup would give a descriptor that programs started through exec inherit; this form
    // keeps close-on-exec set.
    fd_ = fcntl(other.fd_, F_DUPFD_CLOEXEC, 0);
#endif
    return fd_ >= 0;
}

bool RawFile::close() {
    if (fd_ < 0) return true;
#if defined(_WIN32)
    const bool ok = _close(fd_) == 0;
#else
    const bool ok = ::close(fd_) == 0;
#endif
    if (!ok) error_ = errno;
    // Forgotten even when closing failed: the number may already belong to another file, which a
    // second close would hit.
    fd_ = -1;
    return ok;
}

bool RawFile::size(std::uint64_t& bytes) const {
#if defined(_WIN32)
    struct _stat64 st;
    if (_fstat64(fd_, &st) != 0) return false;
#else
    struct stat st;
    if (fstat(fd_, &st) != 0) return false;
#endif
    bytes = static_cast<std::uint64_t>(st.st_size);
    return true;
}

std::size_t RawFile::readAt(std::uint64_t offset, void* buffer, std::size_t count) const {
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        // A count of 2.5 GiB goes out as calls of 1 GiB, 1 GiB and 0.5 GiB, or more when the
        // system moves less than asked.
        const std::size_t want = count - done < kMaxCallBytes ? count - done : kMaxCallBytes;
#if defined(_WIN32)
        if (Seek(fd_, offset + done) < 0) break;
        const int got = _read(fd_, out + done, static_cast<unsigned>(want));
#else
        const ssize_t got = pread(fd_, out + done, want, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
#endif
        if (got < 0) error_ = errno;
        // 0 is the end of the file: the loop stops and error_ keeps its earlier value.
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

std::size_t RawFile::writeAt(std::uint64_t offset, const void* data, std::size_t count) const {
    const auto* in = static_cast<const unsigned char*>(data);
    std::size_t done = 0;
    while (done < count) {
        const std::size_t want = count - done < kMaxCallBytes ? count - done : kMaxCallBytes;
#if defined(_WIN32)
        if (Seek(fd_, offset + done) < 0) {
            error_ = errno;
            break;
        }
        const int put = _write(fd_, in + done, static_cast<unsigned>(want));
#else
        const ssize_t put = pwrite(fd_, in + done, want, static_cast<off_t>(offset + done));
        if (put < 0 && errno == EINTR) continue;
#endif
        if (put <= 0) {
            // A write that moves 0 bytes sets no errno, so EIO is recorded in its place.
            error_ = put < 0 ? errno : EIO;
            break;
        }
        done += static_cast<std::size_t>(put);
    }
    return done;
}

std::size_t RawFile::mapAlignment() {
#if defined(_WIN32)
    return 0;
#else
    const long page = sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<std::size_t>(page) : 0;
#endif
}

const std::uint8_t* RawFile::map(std::uint64_t offset, std::size_t count) const {
#if defined(_WIN32)
    (void)offset;
    (void)count;
    return nullptr;
#else
    void* at = mmap(nullptr, count, PROT_READ, MAP_PRIVATE, fd_, static_cast<off_t>(offset));
    // mmap reports failure with MAP_FAILED, which is not null, so it is turned into the null that
    // callers test for.
    if (at == MAP_FAILED) return nullptr;
    // Readers here mostly go forward: let the kernel read ahead.
    madvise(at, count, MADV_SEQUENTIAL);
    return static_cast<const std::uint8_t*>(at);
#endif
}

void RawFile::unmap(const std::uint8_t* at, std::size_t count) {
#if defined(_WIN32)
    (void)at;
    (void)count;
#else
    if (at != nullptr) munmap(const_cast<std::uint8_t*>(at), count);
#endif
}

}  // namespace hostkit
