// Which anchors an edit names: every anchor with a label, the anchors at a
// time (@TIME), or one anchor by its number as listed (#N, from 1).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "label_text.h"
#include "sound_edit.h"

namespace qrbtool {

// The largest time in milliseconds an anchor holds.
inline constexpr double kMaxAnchorMs = 4294967295.0;

struct AnchorChoice {
    enum class Kind { Label, Time, Number } kind = Kind::Label;
    std::string text;          // as given, for messages
    std::string bytes;         // Label: in the code page
    std::uint32_t timeMs = 0;  // Time
    std::size_t number = 0;    // Number
};

// "@1.5" (a time as --add takes it) or "#2" name a time or a number; any
// other text is a label. False when a label cannot be written in the code
// page, with why.
bool ParseAnchorChoice(const std::string& text, const LabelCodec& codec, AnchorChoice& choice, std::string& why);

// The positions in anchors of those the choice names, in order.
std::vector<std::size_t> ChosenAnchors(const std::vector<EditAnchor>& anchors, const AnchorChoice& choice);

// What the choice names, for a message: "labelled \"x\"", "at 1500 ms", "number 3".
std::string ChoiceText(const AnchorChoice& choice);

// Milliseconds from a time as --add and --start take it; false when it is
// no such time or past what an anchor holds.
bool ParseMs(const std::string& text, std::uint32_t& ms);

}  // namespace qrbtool
