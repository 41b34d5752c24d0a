#include "output_file.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include <unistd.h>

#include "tool_error.h"

namespace qrbtool {

namespace fs = std::filesystem;

OutputFile::OutputFile(std::string target) : target_(std::move(target)) {
    const fs::path path(target_);
    if (fs::is_directory(path)) throw ToolError(target_, "is a folder, not a file");
    const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
    if (!fs::is_directory(dir)) throw ToolError(target_, "its folder does not exist");
    // Keep the extension: some writers choose the file kind by it.
    temporary_ = (dir / ("." + path.stem().string() + ".part" + std::to_string(getpid()) + path.extension().string()))
                     .string();
}

OutputFile::~OutputFile() {
    if (!committed_) std::remove(temporary_.c_str());
}

void OutputFile::commit() {
    std::error_code error;
    fs::rename(temporary_, target_, error);
    if (error) throw ToolError(target_, "cannot write the file: " + error.message());
    committed_ = true;
}

}  // namespace qrbtool
