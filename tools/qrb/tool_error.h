// A failure the tool reports as one line: "qrb: FILE: what went wrong (kResName)".
#pragma once

#include <stdexcept>
#include <string>

#include "kel/result.h"

namespace qrbtool {

class ToolError : public std::runtime_error {
public:
    ToolError(std::string file, const std::string& what, KelResult code = kResOk)
        : std::runtime_error(what), file_(std::move(file)), code_(code) {}
    KelResult code() const { return code_; }
    // The whole line, without the trailing newline.
    std::string line() const;

private:
    std::string file_;
    KelResult code_;
};

// A command line that cannot be carried out, found before anything is
// written: reported in one line, and qrb ends with the usage error's code.
class UsageError : public ToolError {
public:
    using ToolError::ToolError;
};

// Throws a ToolError when r is a failure.
void Check(KelResult r, const std::string& file, const std::string& what);
// The failure of a write to file: "cannot write the file: " and the system's
// words for error when it is not 0, else what.
ToolError WriteFailure(const std::string& file, int error, const std::string& what);

}  // namespace qrbtool
