/*
 * Mounts a tmpfs of a fixed size over a folder for an object's lifetime, and fills a file system
 * with zeros until an exact number of bytes is free.
 */
#include "small_disk.h"

#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace qrbtooltest {

namespace {

constexpr char kFileSystem[] = "tmpfs";
constexpr std::size_t kFillChunk = 64 * 1024;

std::string SizeOption(std::uint64_t bytes) { return "size=" + std::to_string(bytes); }

}  // namespace

SmallDisk::SmallDisk(std::string dir, std::uint64_t bytes) : dir_(std::move(dir)), bytes_(bytes) {
    std::filesystem::create_directories(dir_);
    const std::string options = SizeOption(bytes_);
    mounted_ = mount(kFileSystem, dir_.c_str(), kFileSystem, 0, options.c_str()) == 0;
    if (!mounted_) why_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
}

SmallDisk::~SmallDisk() {
    // A lazy unmount detaches the folder even while a file in it is still open.
    if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
}

bool SmallDisk::makeReadOnly() {
    const std::string options = SizeOption(bytes_);
    return mounted_ && mount(kFileSystem, dir_.c_str(), kFileSystem, MS_REMOUNT | MS_RDONLY, options.c_str()) == 0;
}

bool FillLeaving(const std::string& path, std::uint64_t room) {
    const std::string dir = std::filesystem::path(path).parent_path().string();
    struct statvfs info {};
    if (statvfs(dir.c_str(), &info) != 0) return false;
    const std::uint64_t free = static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
    if (free < room) return false;
    std::uint64_t left = free - room;
    std::ofstream out(path, std::ios::binary);
    const std::vector<char> zeros(kFillChunk, 0);
    while (left > 0 && out) {
        const std::size_t n = left < zeros.size() ? static_cast<std::size_t>(left) : zeros.size();
        out.write(zeros.data(), static_cast<std::streamsize>(n));
        left -= n;
    }
    // Closing flushes the last buffered bytes, so a late write error shows in out and statvfs
    // counts them.
    out.close();
    if (!out || statvfs(dir.c_str(), &info) != 0) return false;
    // Space goes in whole blocks, so room must be a multiple of the block size: with 4096-byte
    // blocks, 1 MiB free and room 5000, the file takes 255 blocks, 4096 bytes stay free and this
    // gives false.
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize == room;
}

}  // namespace qrbtooltest
