#include "output_target.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <io.h>

#include "tool_error.h"

namespace qrbtool {

namespace fs = std::filesystem;

// Windows has no FIFOs or device files in folders: standard output is the
// one stream, and every other name a file.
OutputTarget ResolveOutputTarget(const std::string& given) {
    OutputTarget target;
    target.path = given;
    if (given == kStandardStream) {
        target.stream = target.standardOutput = true;
        return target;
    }
    std::error_code error;
    const fs::path path(given);
    if (fs::is_directory(path, error)) throw ToolError(given, "is a folder, not a file");
    const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
    if (!fs::is_directory(dir, error)) throw ToolError(given, "its folder does not exist");
    return target;
}

std::FILE* OpenStreamTarget(const OutputTarget&, int& error) {
    const int fd = _dup(_fileno(stdout));
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    _setmode(fd, _O_BINARY);
    std::FILE* file = _fdopen(fd, "wb");
    if (file == nullptr) {
        error = errno;
        _close(fd);
    }
    return file;
}

}  // namespace qrbtool
