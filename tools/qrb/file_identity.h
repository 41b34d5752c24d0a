// Whether two names are one file: the same device and file number (inode on
// POSIX, volume and file index on Windows), links and hard links included.
// One implementation per system: file_identity_posix.cpp and
// file_identity_windows.cpp.
#pragma once

#include <cstdint>
#include <string>

namespace qrbtool {

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    bool operator==(const FileIdentity& o) const { return device == o.device && file == o.file; }
};

// False when path names nothing that can be looked at.
bool IdentityOf(const std::string& path, FileIdentity& identity);

}  // namespace qrbtool
