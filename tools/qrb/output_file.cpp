#include "output_file.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform.h"
#include "tool_error.h"

namespace qrbtool {

namespace fs = std::filesystem;

namespace {

constexpr char kPartMark[] = ".part";

}  // namespace

OutputFile::OutputFile(std::string target) : target_(std::move(target)) {
    // The names are UTF-8 on every system.
    const fs::path path = fs::u8path(target_);
    std::error_code error;
    if (fs::is_directory(path, error)) throw ToolError(target_, "is a folder, not a file");
    const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
    if (!fs::is_directory(dir, error)) throw ToolError(target_, "its folder does not exist");
    folder_ = dir.u8string();
    // Keep the extension: some writers choose the file kind by it.
    temporary_ = (dir / fs::u8path("." + path.stem().u8string() + kPartMark + std::to_string(ProcessId()) +
                                   path.extension().u8string()))
                     .u8string();
    // Guarded before it exists, so that no moment leaves it behind.
    GuardOutput(temporary_);
    int made = CreateNewFile(temporary_);
    if (made == EEXIST) {
        // Left by a killed process that had this one's number.
        RemoveFile(temporary_);
        made = CreateNewFile(temporary_);
    }
    if (made != 0) {
        UnguardOutput();
        throw ToolError(target_, "cannot create the file: " + ErrorText(made));
    }
}

OutputFile::~OutputFile() {
    if (committed_) return;
    RemoveFile(temporary_);
    UnguardOutput();
}

void OutputFile::commit() {
    int error = SyncFile(temporary_);
    if (error != 0) throw WriteFailure(target_, error, "cannot write the file");
    std::error_code ignored;
    const fs::file_status old = fs::status(fs::u8path(target_), ignored);
    if (fs::is_regular_file(old)) fs::permissions(fs::u8path(temporary_), old.permissions(), ignored);
    error = ReplaceFile(temporary_, target_);
    if (error != 0) throw ToolError(target_, "cannot put the file in place: " + ErrorText(error));
    committed_ = true;
    UnguardOutput();
    error = SyncFolder(folder_);
    if (error != 0) throw ToolError(target_, "written, but its folder is not on the disk: " + ErrorText(error));
}

}  // namespace qrbtool
