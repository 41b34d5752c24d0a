// The anchor table of a file whose header is damaged, taken where it stands
// intact at its place: a count that fits the space before the first frame,
// times in order within the sound, labels that are text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "qrb/analysis.h"

namespace qrbtool {

// The entries of the table at its place in the file at path, when they are
// recognisable as anchors of a sound of soundMs whose first frame is at
// firstFrame; nothing when they are not.
std::optional<std::vector<AnchorView>> RecoverAnchorTable(const std::string& path, std::uint64_t firstFrame,
                                                          double soundMs);

}  // namespace qrbtool
