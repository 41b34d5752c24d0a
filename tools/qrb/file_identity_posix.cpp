/*
 * Identifies a file by the device and inode numbers from stat, which follows symbolic links to
 * their target.
 */
#include "file_identity.h"

#include <sys/stat.h>

namespace qrbtool {

bool IdentityOf(const std::string& path, FileIdentity& identity) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return false;
    identity.device = static_cast<std::uint64_t>(st.st_dev);
    identity.file = static_cast<std::uint64_t>(st.st_ino);
    return true;
}

}  // namespace qrbtool
