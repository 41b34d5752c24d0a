#include "output_target.h"

#include <fcntl.h>
#include <io.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "hostkit/core/windows_text.h"
#include "tool_error.h"

namespace qrbtool {

namespace fs = std::filesystem;

namespace {

// The devices a name reaches in any folder, and those named by their own path.
static const char* const kDeviceNames[] = {"NUL", "CON"};
constexpr char kDevicePathPrefix[] = "\\\\.\\";

bool IsDeviceName(const std::string& given) {
    if (given.rfind(kDevicePathPrefix, 0) == 0) return true;
    std::string upper = given;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const char* name : kDeviceNames)
        if (upper == name) return true;
    return false;
}

}  // namespace

// Windows has no FIFOs in folders: standard output and the devices are the
// streams, and every other name a file.
OutputTarget ResolveOutputTarget(const std::string& given) {
    OutputTarget target;
    target.path = given;
    if (given == kStandardStream) {
        target.stream = target.standardOutput = true;
        return target;
    }
    if (IsDeviceName(given)) {
        target.stream = true;
        return target;
    }
    std::error_code error;
    const fs::path path = fs::u8path(given);
    if (fs::is_directory(path, error)) throw ToolError(given, "is a folder, not a file");
    const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
    if (!fs::is_directory(dir, error)) throw ToolError(given, "its folder does not exist");
    return target;
}

std::FILE* OpenStreamTarget(const OutputTarget& target, int& error) {
    const int fd = target.standardOutput ? _dup(_fileno(stdout)) : _wopen(hostkit::WideOf(target.path).c_str(), _O_WRONLY | _O_BINARY);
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
