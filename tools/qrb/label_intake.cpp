/*
 * Turns text into label bytes through a LabelCodec and reports on stderr what was lost. take()
 * replaces what cannot be stored, while takeExactly() refuses characters the code page lacks; both
 * cut to the field's size and pass cuts to noteCut(). That prints the first few and counts the
 * rest, which stay unreported until report() is called.
 */
#include "label_intake.h"

#include <CLI/CLI.hpp>
#include <cstdio>

#include "module/format/qrb_layout.h"
#include "tool_error.h"

namespace qrbtool {

namespace {

// Cut labels each get their line up to this many; more give one line.
constexpr std::size_t kCutLinesShown = 5;
// The bytes of a label a line on stderr echoes.
constexpr std::size_t kEchoedBytes = 64;

std::size_t Utf8Prefix(const std::string& text, std::size_t limit) {
    if (text.size() <= limit) return text.size();
    std::size_t n = limit;
    // Back to the first byte of a character.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return n;
}

}  // namespace

std::string EchoedLabel(const std::string& text) {
    const std::size_t n = Utf8Prefix(text, kEchoedBytes);
    return PrintableText(text.substr(0, n)) + (n < text.size() ? "..." : "");
}

std::unique_ptr<LabelCodec> LabelCodecFor(const std::string& option, const std::string& encoding) {
    try {
        return std::make_unique<LabelCodec>(encoding);
    } catch (const ToolError& e) {
        throw CLI::ValidationError(option, e.what());
    }
}

std::string LabelIntake::take(const std::string& text) {
    std::string plain = text;
    bool controls = false;
    // Each control character becomes "?", which the search does not find again, so the loop ends.
    for (std::size_t at; (at = ControlCharacterAt(plain)) != std::string::npos; controls = true) plain[at] = '?';
    FittedLabel fitted;
    // The result can be ignored: with replacement on, fit() fails only for text that is not UTF-8,
    // which callers must not pass.
    codec_.fit(plain, kQrbAnchorLabelBytes, true, fitted);
    if (fitted.replaced || controls)
        std::fprintf(stderr, "qrb: %s: the label \"%s\" holds characters %s cannot write or labels cannot hold; each is stored "
                     "as \"?\"\n",
                     file_.c_str(), EchoedLabel(text).c_str(), codec_.encoding().c_str());
    // Decoded back from the stored bytes, so the line shows what the file keeps.
    if (fitted.cut()) noteCut(codec_.text(fitted.bytes), fitted);
    return fitted.bytes;
}

bool LabelIntake::takeExactly(const std::string& text, std::string& bytes) {
    FittedLabel fitted;
    if (!codec_.fit(text, kQrbAnchorLabelBytes, false, fitted)) return false;
    if (fitted.cut()) noteCut(codec_.text(fitted.bytes), fitted);
    bytes = fitted.bytes;
    return true;
}

void LabelIntake::noteCut(const std::string& kept, const FittedLabel& fitted) {
    if (++cuts_ <= kCutLinesShown)
        std::fprintf(stderr, "qrb: %s: the label \"%s...\" is %zu bytes long; the file keeps its first %zu\n",
                     file_.c_str(), PrintableText(kept).c_str(), fitted.fullBytes, fitted.bytes.size());
}

void LabelIntake::report() {
    // After seven cuts, five had lines of their own and this one says 2 more. The count then
    // starts over, so a second call prints nothing.
    if (cuts_ > kCutLinesShown)
        std::fprintf(stderr, "qrb: %s: %zu more labels are longer than the file keeps (%u bytes); each was cut\n",
                     file_.c_str(), cuts_ - kCutLinesShown, kQrbAnchorLabelBytes);
    cuts_ = 0;
}

}  // namespace qrbtool
