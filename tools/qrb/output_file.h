// An output file written beside its target and renamed into place only when
// the command succeeds, so a failing command leaves nothing behind.
#pragma once

#include <string>

namespace qrbtool {

class OutputFile {
public:
    explicit OutputFile(std::string target);
    ~OutputFile();  // removes the temporary file unless committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Where to write while the command runs.
    const std::string& temporaryPath() const { return temporary_; }
    // Renames the temporary file onto the target.
    void commit();

private:
    std::string target_;
    std::string temporary_;
    bool committed_ = false;
};

}  // namespace qrbtool
