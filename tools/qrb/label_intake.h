// Text taken into labels from wherever it comes (the command line, label
// files, a source's cue points): encoded into the code page and cut to the
// format's field, with one line on stderr for each label that was cut or
// lost characters, or one line with the count when there are many.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "label_text.h"

namespace qrbtool {

class LabelIntake {
public:
    // file names the command's file in the lines.
    LabelIntake(const LabelCodec& codec, std::string file) : codec_(codec), file_(std::move(file)) {}
    LabelIntake(const LabelIntake&) = delete;
    LabelIntake& operator=(const LabelIntake&) = delete;

    const LabelCodec& codec() const { return codec_; }
    // The label's bytes; characters the code page cannot hold, and control
    // characters, become '?' with a line. The text must be UTF-8.
    std::string take(const std::string& text);
    // The label's bytes when every character is one the code page holds;
    // false otherwise (a usage error for the caller).
    bool takeExactly(const std::string& text, std::string& bytes);
    // Prints the lines still held back (the count of many cut labels), once
    // the labels are taken.
    void report();

private:
    void noteCut(const std::string& text, const FittedLabel& fitted);

    const LabelCodec& codec_;
    std::string file_;
    std::size_t cuts_ = 0;
};

// The code page an option names; a name iconv does not know, or a code
// page that is none for labels, is a usage error of that option.
std::unique_ptr<LabelCodec> LabelCodecFor(const std::string& option, const std::string& encoding);

// A label's text shortened for a line on stderr: its first characters and
// "..." when it is long.
std::string EchoedLabel(const std::string& text);

}  // namespace qrbtool
