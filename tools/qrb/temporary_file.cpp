/*
 * Creates files that are registered with the output guard before they exist, and copies one C
 * stream to another. MakeTemporaryFile builds a name and hands it to MakeGuardedNewFile, whose
 * guard slot goes back to the caller together with the path.
 */
#include "temporary_file.h"

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include "hostkit/core/file_open.h"
#include "hostkit/core/temporary_file.h"
#include "output_guard.h"
#include "platform.h"
#include "tool_error.h"

namespace qrbtool {

namespace {
constexpr std::size_t kCopyBytes = 1u << 16;
}

int MakeGuardedNewFile(const std::string& path, const std::string& about) {
    const int guard = GuardOutput(path);
    int made = CreateNewFile(path);
    if (made == EEXIST) {
        // Left by a killed process that had this one's number.
        RemoveFile(path);
        made = CreateNewFile(path);
    }
    if (made != 0) {
        // The slot is given back before the throw, since the caller never receives its number.
        UnguardOutput(guard);
        throw ToolError(about, "cannot create the file: " + ErrorText(made));
    }
    return guard;
}

TemporaryFile MakeTemporaryFile(const std::string& prefix, const std::string& extension, const std::string& about) {
    namespace fs = std::filesystem;
    // Counts up within the process, so that a repeated prefix and extension still give a new name.
    static unsigned made = 0;
    // The host kit's folder for such files (TMPDIR; on Windows the user's),
    // named in UTF-8.
    const std::string folder = hostkit::TemporaryFolder();
    const fs::path dir = fs::u8path(folder);
    std::error_code error;
    // The error code is empty when the path exists but is another kind of file, so ENOTDIR stands
    // in.
    if (!fs::is_directory(dir, error))
        throw ToolError(about, "there is no temporary folder to write in: " + folder + ": " +
                                   ErrorText(error ? error.value() : ENOTDIR));
    TemporaryFile file;
    file.path = (dir / fs::u8path(prefix + std::to_string(ProcessId()) + "-" + std::to_string(made++) + extension))
                    .u8string();
    file.guard = MakeGuardedNewFile(file.path, about);
    return file;
}

int CopyAll(std::FILE* from, std::FILE* to, bool& readFailed) {
    std::vector<char> buffer(kCopyBytes);
    readFailed = false;
    for (;;) {
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), from);
        if (got > 0) {
            const int error = hostkit::WriteToCFile(to, buffer.data(), got);
            // readFailed is still false here, which marks the writing side as the one that failed.
            if (error != 0) return error;
        }
        // A short block means the end or an error; ferror below tells the two apart.
        if (got < buffer.size()) break;
    }
    if (std::ferror(from)) {
        readFailed = true;
        // EIO replaces a zero errno, because 0 would read as success.
        return errno != 0 ? errno : EIO;
    }
    return 0;
}

}  // namespace qrbtool
