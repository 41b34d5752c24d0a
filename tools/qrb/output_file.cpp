#include "output_file.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "file_cut_guard.h"
#include "platform.h"
#include "tool_error.h"

namespace qrbtool {

namespace fs = std::filesystem;

namespace {

constexpr char kAsideSuffix[] = ".old";

}  // namespace

OutputFile::OutputFile(std::string target) : target_(std::move(target)) {
    const fs::path path(target_);
    if (fs::is_directory(path)) throw ToolError(target_, "is a folder, not a file");
    const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
    if (!fs::is_directory(dir)) throw ToolError(target_, "its folder does not exist");
    // Keep the extension: some writers choose the file kind by it.
    temporary_ = (dir / ("." + path.stem().string() + ".part" + std::to_string(ProcessId()) + path.extension().string()))
                     .string();
    GuardOutput(temporary_);
}

OutputFile::~OutputFile() {
    UnguardOutput();
    if (!committed_) std::remove(temporary_.c_str());
}

void OutputFile::commit() {
    std::error_code error;
    // An existing target is moved aside first and removed after: renaming
    // onto an existing file makes the file system write the new one out on
    // the spot, which costs about as much as writing it did.
    const std::string aside = temporary_ + kAsideSuffix;
    const bool replacing = fs::is_regular_file(target_, error) && (fs::rename(target_, aside, error), !error);
    error.clear();
    UnguardOutput();
    fs::rename(temporary_, target_, error);
    if (error) {
        std::error_code ignored;
        if (replacing) fs::rename(aside, target_, ignored);
        throw ToolError(target_, "cannot write the file: " + error.message());
    }
    committed_ = true;
    if (replacing) std::remove(aside.c_str());
}

}  // namespace qrbtool
