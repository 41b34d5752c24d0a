#include "file_open.h"

namespace hostkit {

std::FILE* OpenCFile(const std::string& path, FileMode mode) {
    // "e": closed in programs this one starts.
    return std::fopen(path.c_str(), mode == FileMode::Read ? "rbe" : "w+be");
}

}  // namespace hostkit
