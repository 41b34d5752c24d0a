// A time as decode's --start and the anchor edits take it, in the forms of qrb/time_text.h.
#pragma once

#include <string>

namespace qrbtool {

bool ParseStartTime(const std::string& text, double& seconds);

}  // namespace qrbtool
