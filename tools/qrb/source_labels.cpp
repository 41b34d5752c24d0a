/*
 * Turns the raw label bytes of a sound's anchors into text, lets the titles of a cue sheet comment
 * replace that text, and passes each result through the label intake. The anchors are changed only
 * in the last loop; the steps before it work on a separate list of texts.
 */
#include "source_labels.h"

#include <cstdio>

#include "anchor_files.h"
#include "tool_error.h"

namespace qrbtool {

void TakeSourceLabels(const std::string& input, std::vector<hostkit::SourceAnchor>& anchors,
                      const std::string& cueSheetComment, const LabelCodec* sourceCodePage, LabelIntake& intake) {
    std::vector<std::string> texts;
    for (const hostkit::SourceAnchor& a : anchors) {
        const std::string& bytes = a.label;
        texts.push_back(sourceCodePage != nullptr ? sourceCodePage->text(bytes)
                        : IsUtf8(bytes)           ? bytes
                                                  : intake.codec().text(bytes));
    }
    // The comment's tracks are the block's, one for one.
    if (!cueSheetComment.empty()) {
        try {
            const LabelFileContent sheet =
                ReadCueSheetText(input + " (its CUESHEET comment)", cueSheetComment, LabelFileReading{nullptr, input});
            // Titles are matched by position alone, so a differing count, say 11 tracks against 12
            // anchors, leaves each label as it was read.
            if (sheet.anchors.size() == texts.size())
                for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = sheet.anchors[i].label;
            else
                std::fprintf(stderr, "qrb: %s: the CUESHEET comment holds %zu tracks and the cue sheet %zu; its titles "
                                     "are left out\n",
                             input.c_str(), sheet.anchors.size(), texts.size());
        } catch (const ToolError& e) {
            // Not fatal: the texts are still untouched at this point and go on to the intake.
            std::fprintf(stderr, "%s; its titles are left out\n", e.line().c_str());
        }
    }
    for (std::size_t i = 0; i < anchors.size(); ++i) anchors[i].label = intake.take(texts[i]);
}

}  // namespace qrbtool
