/*
 * Turns failures into exceptions that carry a file name, a reason and a result code, which line()
 * joins into the text to report.
 */
#include "tool_error.h"

#include "hostkit/core/result_names.h"
#include "input_spool.h"
#include "platform.h"

namespace qrbtool {

// An empty file name or a code of kResOk drops its part, leaving just "qrb: " and the reason.
std::string ToolError::line() const {
    std::string text = "qrb: ";
    if (!file_.empty()) text += ShownName(file_) + ": ";
    text += what();
    if (code_ != kResOk) text += " (" + hostkit::ResultName(code_) + ")";
    return text;
}

void Check(KelResult r, const std::string& file, const std::string& what) {
    // Said as what it is: no fault of the file.
    if (r == kResOutOfMemory) throw ToolError(file, "out of memory", r);
    if (r != kResOk) throw ToolError(file, what, r);
}

ToolError WriteFailure(const std::string& file, int error, const std::string& what) {
    return ToolError(file, error != 0 ? "cannot write the file: " + ErrorText(error) : what);
}

}  // namespace qrbtool
