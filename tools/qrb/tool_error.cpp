#include "tool_error.h"

#include "result_names.h"

namespace qrbtool {

std::string ToolError::line() const {
    std::string text = "qrb: ";
    if (!file_.empty()) text += file_ + ": ";
    text += what();
    if (code_ != kResOk) text += " (" + hostkit::ResultName(code_) + ")";
    return text;
}

void Check(KelResult r, const std::string& file, const std::string& what) {
    if (r != kResOk) throw ToolError(file, what, r);
}

}  // namespace qrbtool
