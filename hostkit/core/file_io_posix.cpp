#include "file_io.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "file_io_calls.h"

namespace hostkit {

namespace {

// O_CLOEXEC keeps the descriptor from leaking into programs started through exec.
constexpr int kReadFlags = O_RDONLY | O_CLOEXEC;
constexpr int kWriteFlags = O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC;
constexpr mode_t kNewFileMode = 0666;

}  // namespace

bool RawFile::open(const std::string& path, bool write) {
    close();
    do {
        fd_ = ::open(path.c_str(), write ? kWriteFlags : kReadFlags, kNewFileMode);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) error_ = errno;
    return fd_ >= 0;
}

bool RawFile::duplicate(const RawFile& other) {
    close();
    if (other.fd_ < 0) return false;
    // The lowest free descriptor from 0 up is taken, with close-on-exec set, which plain dup would
    // leave off.
    fd_ = fcntl(other.fd_, F_DUPFD_CLOEXEC, 0);
    return fd_ >= 0;
}

bool RawFile::close() {
    if (fd_ < 0) return true;
    const bool ok = ::close(fd_) == 0;
    if (!ok) error_ = errno;
    // Cleared on failure too, so the destructor does not close the same number twice.
    fd_ = -1;
    return ok;
}

bool RawFile::size(std::uint64_t& bytes) const {
    struct stat st;
    if (fstat(fd_, &st) != 0) return false;
    bytes = static_cast<std::uint64_t>(st.st_size);
    return true;
}

std::size_t RawFile::readAt(std::uint64_t offset, void* buffer, std::size_t count) const {
    auto* out = static_cast<unsigned char*>(buffer);
    return MoveInCalls(count, [&](std::size_t done, std::size_t want) -> long long {
        ssize_t got = 0;
        do {
            // pread leaves the descriptor's own position alone, so duplicates that share that
            // position do not disturb each other's reads.
            got = pread(fd_, out + done, want, static_cast<off_t>(offset + done));
        } while (got < 0 && errno == EINTR);
        if (got < 0) error_ = errno;
        return got;
    });
}

std::size_t RawFile::writeAt(std::uint64_t offset, const void* data, std::size_t count) const {
    const auto* in = static_cast<const unsigned char*>(data);
    return MoveInCalls(count, [&](std::size_t done, std::size_t want) -> long long {
        ssize_t put = 0;
        do {
            put = pwrite(fd_, in + done, want, static_cast<off_t>(offset + done));
        } while (put < 0 && errno == EINTR);
        // Unlike in readAt, 0 counts as a failure here, since a write has no end of file to meet.
        if (put <= 0) error_ = put < 0 ? errno : EIO;
        return put;
    });
}

std::size_t RawFile::mapAlignment() {
    const long page = sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<std::size_t>(page) : 0;
}

const std::uint8_t* RawFile::map(std::uint64_t offset, std::size_t count) const {
    void* at = mmap(nullptr, count, PROT_READ, MAP_PRIVATE, fd_, static_cast<off_t>(offset));
    if (at == MAP_FAILED) return nullptr;
    // Readers here mostly go forward: let the kernel read ahead.
    madvise(at, count, MADV_SEQUENTIAL);
    return static_cast<const std::uint8_t*>(at);
}

void RawFile::unmap(const std::uint8_t* at, std::size_t count) {
    // A null from a failed map may be passed in; otherwise count must be the one that was mapped.
    if (at != nullptr) munmap(const_cast<std::uint8_t*>(at), count);
}

}  // namespace hostkit
