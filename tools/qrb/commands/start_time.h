// The start time of qrb decode: seconds ("1.5", "2s") or milliseconds ("2500ms").
#pragma once

#include <string>

namespace qrbtool {

bool ParseStartTime(const std::string& text, double& seconds);

}  // namespace qrbtool
