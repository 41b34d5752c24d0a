// A time as decode's --start and the anchor edits take it: seconds ("1.5", "2s") or milliseconds ("2500ms").
#pragma once

#include <string>

namespace qrbtool {

bool ParseStartTime(const std::string& text, double& seconds);

}  // namespace qrbtool
