// Anchors as label files other programs read and write: Audacity's label
// track export (.txt: start, end and label, tab-separated, one a line) and
// CUE sheets (.cue: one TRACK per anchor, its TITLE and INDEX 01). Labels
// are UTF-8 text in both. The loop travels as a region label named "loop"
// in a label file and as a REM QRB_LOOP line in a CUE sheet.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "label_text.h"

namespace qrbtool {

struct TextAnchor {
    std::uint32_t timeMs = 0;
    std::string label;  // UTF-8
};

struct TextLoop {
    std::uint32_t startMs = 0;
    std::uint32_t endMs = 0;
};

struct LabelFileContent {
    std::vector<TextAnchor> anchors;
    std::optional<TextLoop> loop;
};

enum class AnchorFileKind { AudacityLabels, CueSheet };

// The kind a file's extension names (.txt or .cue, in any case); false for
// any other extension.
bool AnchorFileKindOf(const std::string& path, AnchorFileKind& kind);

struct LabelFileReading {
    // The code page of a file without a byte order mark; null: UTF-8 where
    // a line is valid UTF-8, Windows-1252 where not.
    const LabelCodec* codePage = nullptr;
    // The sound's file name: of a CUE sheet's several FILEs, the one of the
    // same name (without folder and extension) gives the tracks.
    std::string soundName;
};

// The anchors (and loop) of a label file in its order; throws a ToolError
// when the file cannot be read, a line cannot be understood, a label holds
// a control character, or the file holds neither an anchor nor a loop.
// Lines for what was read past go to stderr.
LabelFileContent ReadAnchorFile(const std::string& path, const LabelFileReading& how);

// The tracks of a CUE sheet held as text (name stands for it in messages),
// as ReadAnchorFile reads a sheet.
LabelFileContent ReadCueSheetText(const std::string& name, const std::string& text, const LabelFileReading& how);

// The text of a label file of this kind, UTF-8 (after a byte order mark
// with byteOrderMark). CUE times count 75 frames a second; each track also
// carries its time in milliseconds in a REM line, so that reading the
// sheet back gives the same times. soundName is the sheet's FILE. Throws a
// ToolError (on path) for what the kind cannot hold.
std::string AnchorFileText(const std::string& path, AnchorFileKind kind, const LabelFileContent& content,
                           const std::string& soundName, bool byteOrderMark = false);

}  // namespace qrbtool
