/*
 * Turns a user's text into a choice of anchors by time (@), number (#) or label, and finds the
 * anchors it names. ParseAnchorChoice sets the kind and the one value that goes with it;
 * ChosenAnchors and ChoiceText then read only that value, so they need a choice that parsed
 * successfully.
 */
#include "anchor_choice.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "hostkit/core/bytes_and_units.h"
#include "qrb/commands/start_time.h"

namespace qrbtool {

namespace {

constexpr char kTimeMark = '@';
constexpr char kNumberMark = '#';
// More digits than this cannot number an anchor.
constexpr std::size_t kMaxNumberDigits = 9;

}  // namespace

// The range is checked on the rounded double before the cast, since converting a value too large
// for the type is undefined. On failure ms is left as it was.
bool ParseMs(const std::string& text, std::uint32_t& ms) {
    double seconds = 0;
    if (!ParseStartTime(text, seconds)) return false;
    const double rounded = std::round(seconds * hostkit::kMsPerSecondReal);
    if (rounded > kMaxAnchorMs) return false;
    ms = static_cast<std::uint32_t>(rounded);
    return true;
}

bool ParseAnchorChoice(const std::string& text, const LabelCodec& codec, AnchorChoice& choice, std::string& why) {
    choice = AnchorChoice{};
    choice.text = text;
    // Text after the mark that is no time falls through, so "@home" is taken as a label.
    if (text.size() > 1 && text[0] == kTimeMark && ParseMs(text.substr(1), choice.timeMs)) {
        choice.kind = AnchorChoice::Kind::Time;
        return true;
    }
    const std::string digits = text.size() > 1 ? text.substr(1) : std::string();
    // Nine digits at most keep stoul within range. "#12a" and a lone "#" become labels, but "#0"
    // is refused.
    if (text.size() > 1 && text[0] == kNumberMark && digits.size() <= kMaxNumberDigits &&
        std::all_of(digits.begin(), digits.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; })) {
        choice.kind = AnchorChoice::Kind::Number;
        choice.number = std::stoul(digits);
        if (choice.number == 0) {
            why = "anchors are numbered from 1 (#1 is the first as listed)";
            return false;
        }
        return true;
    }
    choice.kind = AnchorChoice::Kind::Label;
    if (!codec.bytes(text, choice.bytes)) {
        why = "the label \"" + text + "\" cannot be written in " + codec.encoding();
        return false;
    }
    return true;
}

// Returns indexes in list order: none if nothing matches, several if anchors share a label or
// time. Number 3 gives index 2.
std::vector<std::size_t> ChosenAnchors(const std::vector<EditAnchor>& anchors, const AnchorChoice& choice) {
    std::vector<std::size_t> chosen;
    for (std::size_t i = 0; i < anchors.size(); ++i) {
        const EditAnchor& a = anchors[i];
        const bool named = choice.kind == AnchorChoice::Kind::Label  ? a.label == choice.bytes
                           : choice.kind == AnchorChoice::Kind::Time ? a.timeMs == choice.timeMs
                                                                     : i + 1 == choice.number;
        if (named) chosen.push_back(i);
    }
    return chosen;
}

std::string ChoiceText(const AnchorChoice& choice) {
    switch (choice.kind) {
        case AnchorChoice::Kind::Time: return "at " + std::to_string(choice.timeMs) + " ms";
        case AnchorChoice::Kind::Number: return "number " + std::to_string(choice.number);
        case AnchorChoice::Kind::Label: break;
    }
    return "labelled \"" + PrintableText(choice.text) + "\"";
}

}  // namespace qrbtool
