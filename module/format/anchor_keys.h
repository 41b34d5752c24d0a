// The entries of an anchor dictionary: one per cue point, as the host's
// anchor receptors and sources exchange them.
#pragma once

#include <cstdint>

// Sample-frame position, a 32-bit integer (dictionary type 3).
inline constexpr char kAnchorFrameStartKey[] = "Anchor_FrameStart";
// The anchor's name, text (dictionary type 9).
inline constexpr char kAnchorLabelKey[] = "Anchor_Label";

// A text Put with size 0 takes the text up to its NUL.
inline constexpr std::uint32_t kDictTextPutToNul = 0;
