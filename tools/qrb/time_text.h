// Times as a user writes them: 90, 90s, 1500ms, 1:30, 1:30.250, 0:01:30.
// Decimal digits only; no sign, exponent or hex.
#pragma once

#include <string>

namespace qrbtool {

// The forms taken, for messages: "90, 90s, 1500ms, 1:30, 1:30.250 or 0:01:30".
extern const char kTimeForms[];

// Seconds from text in one of those forms; false for anything else (1:70,
// 1.5.5, -3, 0x10).
bool ParseTime(const std::string& text, double& seconds);

// The line for a text that is no time: "not a time: TEXT (times are ...)".
std::string NotATime(const std::string& text);

}  // namespace qrbtool
