/*
 * Hands the time text to ParseTime and returns its answer unchanged.
 */
#include "qrb/commands/start_time.h"

#include "qrb/time_text.h"

namespace qrbtool {

bool ParseStartTime(const std::string& text, double& seconds) { return ParseTime(text, seconds); }

}  // namespace qrbtool
