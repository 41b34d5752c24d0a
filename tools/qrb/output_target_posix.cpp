/*
 * Sorts an output name into a file to replace or a stream to write straight, using stat for what
 * exists and following links by hand for the rest. Standard output is recognised by device and
 * inode, whatever name leads to it. Streams are then opened from the resolved target.
 */
#include "output_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform.h"
#include "tool_error.h"

namespace qrbtool {

namespace {

// As many links in a row as the system itself follows.
constexpr int kMaxLinks = 40;

bool IsStreamMode(mode_t mode) { return !S_ISREG(mode) && !S_ISDIR(mode); }

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// "a/b" gives "a", "/b" gives "/" and a bare "b" gives ".".
std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The name at the end of a chain of symbolic links (which may not exist yet).
std::string FollowLinks(const std::string& given) {
    std::string path = given;
    for (int hops = 0; hops < kMaxLinks; ++hops) {
        struct stat st {};
        // A name that does not exist ends the chain too, so a link may point at a file yet to be
        // made.
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        char buffer[PATH_MAX];
        const ssize_t n = readlink(path.c_str(), buffer, sizeof(buffer) - 1);
        if (n < 0) throw ToolError(given, "cannot follow the link: " + ErrorText(errno));
        // readlink adds no NUL, so the length has to come from n.
        const std::string to(buffer, static_cast<std::size_t>(n));
        // A relative link counts from the folder that holds it: out/latest pointing to v2.qrb
        // becomes out/v2.qrb.
        path = !to.empty() && to[0] == '/' ? to : FolderOf(path) + "/" + to;
    }
    throw ToolError(given, "the links go round in a circle");
}

}  // namespace

OutputTarget ResolveOutputTarget(const std::string& given) {
    OutputTarget target;
    if (given == kStandardStream) {
        target.path = given;
        target.stream = target.standardOutput = true;
        return target;
    }
    struct stat st {};
    // stat follows links, so this describes the final file. It fails for a new file or a dangling
    // link, and both go on to FollowLinks below.
    if (stat(given.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) throw ToolError(given, "is a folder, not a file");
        struct stat out {};
        // /dev/stdout and the like: the descriptor itself, which also reaches
        // a socket that no name opens, and a file the shell opened for it.
        target.standardOutput = fstat(STDOUT_FILENO, &out) == 0 && SameFile(st, out);
        // Even a regular file is a stream when standard output is open on it, since replacing it
        // would leave the shell's descriptor on the old file.
        if (target.standardOutput || IsStreamMode(st.st_mode)) {
            target.path = given;
            target.stream = true;
            return target;
        }
    }
    target.path = FollowLinks(given);
    struct stat folder {};
    if (stat(FolderOf(target.path).c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode))
        throw ToolError(given, target.path == given ? "its folder does not exist"
                                                    : "the link names " + target.path + ", whose folder does not exist");
    return target;
}

std::FILE* OpenStreamTarget(const OutputTarget& target, int& error) {
    int fd = -1;
    do {
        // Standard output is duplicated, so closing the FILE closes only the copy. A named stream
        // is opened without O_CREAT: it must still exist.
        fd = target.standardOutput ? fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0)
                                   : ::open(target.path.c_str(), O_WRONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        // Saved before close(), which may change errno.
        error = errno;
        close(fd);
    }
    return file;
}

}  // namespace qrbtool
