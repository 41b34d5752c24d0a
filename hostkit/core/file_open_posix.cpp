#include "file_open.h"

#include <cerrno>

namespace hostkit {

std::FILE* OpenCFile(const std::string& path, FileMode mode) {
    // "e": closed in programs this one starts.
    return std::fopen(path.c_str(), mode == FileMode::Read ? "rbe" : "w+be");
}

int WriteToCFile(std::FILE* file, const void* data, std::size_t count) {
    errno = 0;
    if (count == 0 || std::fwrite(data, 1, count, file) == count) return 0;
    return errno != 0 ? errno : EIO;
}

}  // namespace hostkit
