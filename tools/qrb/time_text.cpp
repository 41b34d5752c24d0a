/*
 * Parses a time typed by a user into seconds and words the message for text that is none.
 * ParseTime picks the form: a colon sends the text to Clock, otherwise an ending of "ms" or "s" is
 * stripped and the rest goes to Decimal, which Clock also uses for its fields. The caller's
 * seconds are written only on success.
 */
#include "time_text.h"

#include <cmath>
#include <cstddef>

namespace qrbtool {

const char kTimeForms[] = "90, 90s, 1500ms, 1:30, 1:30.250 or 0:01:30";

namespace {

constexpr double kMsPerSecond = 1000.0;
constexpr double kSecondsPerMinute = 60.0;
constexpr int kMaxClockFields = 3;  // hours, minutes, seconds
constexpr std::size_t kMaxClockFieldDigits = 2;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal number: digits, optionally a point and more digits. Parsed by
// hand so that no locale, sign, exponent, hex or "inf" gets in.
bool Decimal(const std::string& text, double& value, std::size_t& wholeDigits) {
    std::size_t i = 0;
    double whole = 0;
    while (i < text.size() && IsDigit(text[i])) whole = whole * 10 + (text[i++] - '0');
    // Handed out because Decimal accepts ".5" while Clock refuses a field without whole digits.
    wholeDigits = i;
    double fraction = 0;
    if (i < text.size() && text[i] == '.') {
        ++i;
        double scale = 0.1;
        const std::size_t first = i;
        while (i < text.size() && IsDigit(text[i])) {
            fraction += (text[i++] - '0') * scale;
            scale /= 10;
        }
        if (i == first) return false;
    } else if (wholeDigits == 0) {
        return false;
    }
    if (i != text.size()) return false;
    value = whole + fraction;
    // A long enough row of digits overflows to infinity, which is refused here.
    return std::isfinite(value);
}

bool EndsWith(const std::string& text, const std::string& tail) {
    // Strictly longer, so a text that is nothing but the tail does not match.
    return text.size() > tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// H:MM:SS or M:SS, the seconds with a fraction if any; every field after the
// first below 60.
bool Clock(const std::string& text, double& seconds) {
    std::string fields[kMaxClockFields];
    int count = 0;
    std::size_t from = 0;
    for (;;) {
        const std::size_t colon = text.find(':', from);
        // Checked before the field is stored, so the fourth field of 1:2:3:4 is refused instead of
        // running past the array.
        if (count == kMaxClockFields) return false;
        fields[count++] = text.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
        if (colon == std::string::npos) break;
        from = colon + 1;
    }
    double total = 0;
    for (int i = 0; i < count; ++i) {
        double value = 0;
        std::size_t wholeDigits = 0;
        if (!Decimal(fields[i], value, wholeDigits) || wholeDigits == 0) return false;
        const bool last = i == count - 1;
        // Only the seconds take a fraction.
        if (!last && fields[i].find('.') != std::string::npos) return false;
        // The first field is free of both limits: 90:00 is valid and gives 5400, while 1:70 and
        // 1:005 fail.
        if (i > 0 && (wholeDigits > kMaxClockFieldDigits || value >= kSecondsPerMinute)) return false;
        // For 1:01:30 the total goes 1, 61, 3690.
        total = total * kSecondsPerMinute + value;
    }
    seconds = total;
    return true;
}

}  // namespace

bool ParseTime(const std::string& text, double& seconds) {
    double value = 0;
    std::size_t wholeDigits = 0;
    if (text.find(':') != std::string::npos) return Clock(text, seconds);
    // Tried before "s", because 1500ms also ends in "s" and would leave "1500m", which is no
    // number.
    if (EndsWith(text, "ms")) {
        if (!Decimal(text.substr(0, text.size() - 2), value, wholeDigits)) return false;
        seconds = value / kMsPerSecond;
        return true;
    }
    const std::string number = EndsWith(text, "s") ? text.substr(0, text.size() - 1) : text;
    if (!Decimal(number, value, wholeDigits)) return false;
    seconds = value;
    return true;
}

std::string NotATime(const std::string& text) {
    return "not a time: " + text + " (times are " + kTimeForms + ")";
}

}  // namespace qrbtool
