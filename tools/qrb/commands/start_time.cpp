#include "qrb/commands/start_time.h"

#include <cmath>
#include <cstdlib>

#include "hostkit/core/bytes_and_units.h"

namespace qrbtool {

namespace {
}

bool ParseStartTime(const std::string& text, double& seconds) {
    if (text.empty()) return false;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str()) return false;
    const std::string unit(end);
    double scale = 0;
    if (unit.empty() || unit == "s")
        scale = 1.0;
    else if (unit == "ms")
        scale = 1.0 / hostkit::kMsPerSecondReal;
    else
        return false;
    if (!std::isfinite(value) || value < 0) return false;
    seconds = value * scale;
    return true;
}

}  // namespace qrbtool
