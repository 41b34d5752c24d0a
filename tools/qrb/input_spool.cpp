#include "input_spool.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "output_guard.h"
#include "output_target.h"
#include "platform.h"
#include "tool_error.h"

namespace qrbtool {

namespace fs = std::filesystem;

namespace {

constexpr char kShownName[] = "standard input";
constexpr char kSpoolPrefix[] = "qrb-stdin";
constexpr std::size_t kCopyBytes = 1u << 16;

// The copy, removed when the program ends.
struct Spool {
    std::string path;
    ~Spool() {
        if (!path.empty()) std::remove(path.c_str());
    }
};

Spool& TheSpool() {
    static Spool spool;
    return spool;
}

std::string MakeSpool() {
    std::error_code error;
    const fs::path dir = fs::temp_directory_path(error);
    if (error) throw ToolError(kShownName, "there is no temporary folder to copy it into: " + error.message());
    const std::string path = (dir / (std::string(kSpoolPrefix) + std::to_string(ProcessId()))).string();
    GuardOutput(path);
    const int made = CreateNewFile(path);
    if (made != 0) throw ToolError(kShownName, "cannot make the temporary copy " + path + ": " + ErrorText(made));
    TheSpool().path = path;
    ReadStandardInputAsBytes();
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!out) throw ToolError(kShownName, "cannot write the temporary copy " + path + ": " + ErrorText(errno));
    std::vector<char> buffer(kCopyBytes);
    for (;;) {
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), stdin);
        if (got > 0 && std::fwrite(buffer.data(), 1, got, out.get()) != got)
            throw ToolError(kShownName, "cannot write the temporary copy " + path + ": " + ErrorText(errno));
        if (got < buffer.size()) break;
    }
    if (std::ferror(stdin)) throw ToolError(kShownName, "cannot read it: " + ErrorText(errno));
    if (std::fclose(out.release()) != 0)
        throw ToolError(kShownName, "cannot write the temporary copy " + path + ": " + ErrorText(errno));
    return path;
}

}  // namespace

std::string InputPath(const std::string& given) {
    if (given != kStandardStream) return given;
    if (TheSpool().path.empty()) return MakeSpool();
    return TheSpool().path;
}

std::string ShownName(const std::string& path) {
    return !path.empty() && path == TheSpool().path ? std::string(kShownName) : path;
}

}  // namespace qrbtool
