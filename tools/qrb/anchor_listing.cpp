#include "anchor_listing.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "label_text.h"

namespace qrbtool {

namespace {

using nlohmann::ordered_json;

constexpr int kJsonIndent = 2;
// Lines are gathered and written in pieces of about this size.
constexpr std::size_t kPrintPieceBytes = 64 * 1024;
// The columns of a line: "    %8u ms  frame %-9d \"%s\"".
constexpr char kLineLead[] = "    ";
constexpr std::size_t kTimeWidth = 8;
constexpr std::size_t kFrameWidth = 9;

// The number's digits in a field of `width`, to its right or its left.
char* PutNumber(char* out, std::int64_t value, std::size_t width, bool left) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof(digits), value).ptr;
    const auto n = static_cast<std::size_t>(end - digits);
    const std::size_t pad = n < width ? width - n : 0;
    if (!left) out = std::fill_n(out, pad, ' ');
    out = std::copy(digits, end, out);
    if (left) out = std::fill_n(out, pad, ' ');
    return out;
}

std::string Dumped(const ordered_json& j) { return j.dump(kJsonIndent, ' ', false, ordered_json::error_handler_t::replace); }

// The members of an object as a dump gives them inside its braces, or
// nothing for an empty one.
std::string Members(const ordered_json& object) {
    if (object.empty()) return {};
    const std::string text = Dumped(object);
    // "{\n" ... "\n}"
    return text.substr(2, text.size() - 4);
}

}  // namespace

void PrintAnchorLines(const AnchorList& anchors) {
    static constexpr char kTimeToFrame[] = " ms  frame ";
    std::string piece;
    for (std::size_t i = 0; i < anchors.count; ++i) {
        const ListedAnchor a = anchors.at(i);
        char lead[64];
        char* end = std::copy(kLineLead, kLineLead + sizeof(kLineLead) - 1, lead);
        end = PutNumber(end, a.timeMs, kTimeWidth, false);
        end = std::copy(kTimeToFrame, kTimeToFrame + sizeof(kTimeToFrame) - 1, end);
        end = PutNumber(end, a.frame, kFrameWidth, true);
        *end++ = ' ';
        *end++ = '"';
        piece.append(lead, end);
        piece += PrintableText(a.label);
        piece += "\"\n";
        if (piece.size() >= kPrintPieceBytes || i + 1 == anchors.count) {
            std::fwrite(piece.data(), 1, piece.size(), stdout);
            piece.clear();
        }
    }
}

void WriteObjectWithAnchors(std::ostream& out, const ordered_json& head, const AnchorList& anchors,
                            const ordered_json& tail) {
    out << "{\n";
    const std::string before = Members(head);
    if (!before.empty()) out << before << ",\n";
    out << "  \"anchors\": ";
    if (anchors.count == 0) out << "[]";
    for (std::size_t i = 0; i < anchors.count; ++i) {
        const ListedAnchor a = anchors.at(i);
        out << (i == 0 ? "[\n" : ",\n") << "    {\n      \"timeMs\": " << a.timeMs << ",\n      \"frame\": " << a.frame
            << ",\n      \"label\": " << Dumped(ordered_json(a.label)) << "\n    }";
    }
    if (anchors.count > 0) out << "\n  ]";
    const std::string after = Members(tail);
    if (!after.empty()) out << ",\n" << after;
}

}  // namespace qrbtool
