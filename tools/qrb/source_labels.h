// The labels of a sound file's cue points as encode takes them: read as
// UTF-8 where they are valid UTF-8 and in the host's code page where not
// (or in the code page the user names), the titles of a FLAC file's
// CUESHEET comment in place of its tracks' own, then encoded into the
// host's code page.
#pragma once

#include <string>
#include <vector>

#include "hostkit/core/source_reader.h"
#include "label_intake.h"

namespace qrbtool {

// sourceCodePage: the code page of every source label, or null. input
// names the sound file in lines.
void TakeSourceLabels(const std::string& input, std::vector<hostkit::SourceAnchor>& anchors,
                      const std::string& cueSheetComment, const LabelCodec* sourceCodePage, LabelIntake& intake);

}  // namespace qrbtool
