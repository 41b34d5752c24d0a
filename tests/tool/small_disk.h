// A small file system for one test: a tmpfs mounted on a folder (the tests
// run as root), unmounted at the end; and the folder's free room.
#pragma once

#include <cstdint>
#include <string>

namespace qrbtooltest {

class SmallDisk {
public:
    SmallDisk(std::string dir, std::uint64_t bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // Whether the mount worked; why not, when it did not.
    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }
    // Mounts it again read-only; false when that fails.
    bool makeReadOnly();

private:
    std::string dir_;
    std::uint64_t bytes_;
    bool mounted_ = false;
    std::string why_;
};

// Fills the folder's file system with the file at path until `room` bytes
// are left; false when that fails.
bool FillLeaving(const std::string& path, std::uint64_t room);

}  // namespace qrbtooltest
