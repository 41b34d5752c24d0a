/*
 * Lets "-" stand for an input by copying standard input into a temporary file that can be read and
 * sought like any other. InputPath makes the copy at the first "-" and later hands out the path
 * kept in the one Spool, whose destructor removes the file at exit. ShownName compares against
 * that same path to turn it back into a readable name.
 */
#include "input_spool.h"

#include <cerrno>
#include <cstdio>
#include <memory>

#include "hostkit/core/file_open.h"
#include "output_target.h"
#include "platform.h"
#include "temporary_file.h"
#include "tool_error.h"

namespace qrbtool {

namespace {

constexpr char kShownName[] = "standard input";
constexpr char kSpoolPrefix[] = "qrb-stdin";

// The copy, removed when the program ends.
struct Spool {
    std::string path;
    ~Spool() {
        if (!path.empty()) RemoveFile(path);
    }
};

Spool& TheSpool() {
    static Spool spool;
    return spool;
}

std::string MakeSpool() {
    const TemporaryFile copy = MakeTemporaryFile(kSpoolPrefix, "", kShownName);
    // Recorded before a byte is written, so that the destructor also removes a copy that failed
    // part way.
    TheSpool().path = copy.path;
    ReadStandardInputAsBytes();
    std::unique_ptr<std::FILE, hostkit::CFileCloser> out(hostkit::OpenCFile(copy.path, hostkit::FileMode::Create));
    if (!out) throw ToolError(kShownName, "cannot write the temporary copy " + copy.path + ": " + ErrorText(errno));
    bool readFailed = false;
    const int error = CopyAll(stdin, out.get(), readFailed);
    if (error != 0)
        throw ToolError(kShownName, readFailed ? "cannot read it: " + ErrorText(error)
                                               : "cannot write the temporary copy " + copy.path + ": " + ErrorText(error));
    // Buffered bytes may reach the disk only here, so a full disk can show up this late. release()
    // keeps the deleter from closing the file a second time.
    if (std::fclose(out.release()) != 0)
        throw ToolError(kShownName, "cannot write the temporary copy " + copy.path + ": " + ErrorText(errno));
    return copy.path;
}

}  // namespace

std::string InputPath(const std::string& given) {
    if (given != kStandardStream) return given;
    if (TheSpool().path.empty()) return MakeSpool();
    return TheSpool().path;
}

std::string ShownName(const std::string& path) {
    // Until a copy is made the kept path is empty, and an empty path must not pass for standard
    // input.
    return !path.empty() && path == TheSpool().path ? std::string(kShownName) : path;
}

}  // namespace qrbtool
