/*
 * Opens a nameless file in the temporary folder, by O_TMPFILE or by unlinking a named one at once,
 * and wraps its descriptor in a stream.
 */
#include "temporary_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace hostkit {

namespace {

constexpr char kDefaultFolder[] = "/tmp";
constexpr char kNamePattern[] = "/qrb-spool-XXXXXX";
constexpr mode_t kPrivateMode = 0600;

int OpenUnnamed(const std::string& folder) {
#ifdef O_TMPFILE
    int fd = -1;
    do {
        fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, kPrivateMode);
    } while (fd < 0 && errno == EINTR);
    // File systems without unnamed files say so in one of these.
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
#endif
    // Other errors, such as EACCES, have already returned with errno set; only a refused
    // O_TMPFILE, or a system without it, comes here.
    std::string name = folder + kNamePattern;
    const int made = mkostemp(&name[0], O_CLOEXEC);
    // The open descriptor keeps the data alive once the name is gone.
    if (made >= 0) unlink(name.c_str());
    return made;
}

}  // namespace

std::string TemporaryFolder() {
    const char* given = std::getenv("TMPDIR");
    return given != nullptr && *given != '\0' ? std::string(given) : std::string(kDefaultFolder);
}

std::FILE* OpenTemporaryFile() {
    const int fd = OpenUnnamed(TemporaryFolder());
    if (fd < 0) return nullptr;
    std::FILE* file = fdopen(fd, "w+b");
    if (file == nullptr) {
        // close may overwrite errno, and the caller needs the number fdopen left.
        const int error = errno;
        close(fd);
        errno = error;
    }
    return file;
}

}  // namespace hostkit
