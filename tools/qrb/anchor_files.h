// Anchors as label files other programs read and write: Audacity's label
// track export (.txt: start, end and label, tab-separated, one a line) and
// CUE sheets (.cue: one TRACK per anchor, its TITLE and INDEX 01). Labels
// are UTF-8 text in both.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qrbtool {

struct TextAnchor {
    std::uint32_t timeMs = 0;
    std::string label;  // UTF-8
};

enum class AnchorFileKind { AudacityLabels, CueSheet };

// The kind a file's extension names (.txt or .cue, in any case); false for
// any other extension.
bool AnchorFileKindOf(const std::string& path, AnchorFileKind& kind);

// The anchors of a label file in its order; throws a ToolError when the file
// cannot be read or a line cannot be understood.
std::vector<TextAnchor> ReadAnchorFile(const std::string& path);

// The text of a label file of this kind. CUE times count 75 frames a
// second; each track also carries its time in milliseconds in a REM line,
// so that reading the sheet back gives the same times. soundName is the
// sheet's FILE. Throws a ToolError (on path) for what the kind cannot hold.
std::string AnchorFileText(const std::string& path, AnchorFileKind kind, const std::vector<TextAnchor>& anchors,
                           const std::string& soundName);

}  // namespace qrbtool
