#include "file_owner.h"

#include <filesystem>
#include <system_error>

namespace qrbtool {

// Windows files have no POSIX owner here; the read-only mark is what the
// permissions carry.
void KeepOwnerAndMode(const std::string& old, const std::string& fresh) {
    namespace fs = std::filesystem;
    std::error_code ignored;
    const fs::file_status status = fs::status(fs::u8path(old), ignored);
    if (fs::is_regular_file(status)) fs::permissions(fs::u8path(fresh), status.permissions(), ignored);
}

}  // namespace qrbtool
