#include "file_owner.h"

#include <sys/stat.h>
#include <unistd.h>

namespace qrbtool {

namespace {
constexpr mode_t kModeBits = 07777;
constexpr uid_t kKeepOwner = static_cast<uid_t>(-1);
}  // namespace

void KeepOwnerAndMode(const std::string& old, const std::string& fresh) {
    struct stat st {};
    if (stat(old.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    // The owner first: changing it may clear the set-ID bits the mode restores.
    // A user who may not give the file away may still give it the group.
    if (chown(fresh.c_str(), st.st_uid, st.st_gid) != 0) {
        const int kept = chown(fresh.c_str(), kKeepOwner, st.st_gid);
        (void)kept;
    }
    const int moded = chmod(fresh.c_str(), st.st_mode & kModeBits);
    (void)moded;
}

}  // namespace qrbtool
