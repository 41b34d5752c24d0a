/*
 * Converts label text between UTF-8 and a code page, cuts it to a byte limit and escapes it for
 * messages. The LabelCodec constructor refuses an encoding that does not keep ASCII byte for byte,
 * and text() relies on that to return plain ASCII unconverted. fit() works through bytes(), first
 * on the whole text and then one character at a time. Where the conversion is stuck on a byte from
 * 0x80 to 0x9F, text() gives the control character of that number and bytes() turns it back, so
 * such a byte can survive a round trip.
 */
#include "label_text.h"

#include <cstdio>

#include "code_page.h"
#include "tool_error.h"

namespace qrbtool {

namespace {

constexpr unsigned kFirstC1 = 0x80;
constexpr unsigned kLastC1 = 0x9F;
constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// A C1 control character (U+0080 to U+009F) in UTF-8: two bytes.
void AppendC1Control(std::string& out, unsigned char c) {
    // 0x85 becomes C2 85: its top two bits go into the first byte, the low six into the second.
    out.push_back(static_cast<char>(0xC0 | c >> 6));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
}

// The length of the UTF-8 sequence at text[i] and its code point; 0 when
// the bytes there are not UTF-8.
std::size_t Utf8At(const std::string& text, std::size_t i, unsigned& cp) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned lead = b(i);
    std::size_t n = 0;
    // The smallest code point that needs this many bytes; anything below it is an overlong form.
    unsigned min = 0;
    if (lead < 0x80) {
        cp = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        n = 2, cp = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        n = 3, cp = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        n = 4, cp = lead & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is not UTF-8, and its missing bytes must not be
    // read.
    if (i + n > text.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        cp = cp << 6 | (b(i + k) & 0x3F);
    }
    // C0 AF would decode to 0x2F, below the 0x80 that two bytes start at, and is refused, as are
    // surrogates and values past U+10FFFF.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

}  // namespace

// A conversion for each direction, decode from the code page to UTF-8 and encode the other way.
struct LabelCodec::Converters {
    CodePageConversion decode;
    CodePageConversion encode;
    explicit Converters(const std::string& encoding) : decode(encoding, true), encode(encoding, false) {}
};

LabelCodec::LabelCodec(const std::string& encoding) : encoding_(encoding), converters_(new Converters(encoding)) {
    if (!converters_->decode.known() || !converters_->encode.known())
        throw ToolError("--label-encoding", "iconv knows no encoding named \"" + encoding + "\"");
    // ASCII's characters must be their own one byte both ways (but for the
    // backslash and the tilde, which Shift_JIS gives to the yen sign and the
    // overline).
    std::string ascii;
    for (unsigned c = 1; c < kFirstC1; ++c)
        if (c != '\\' && c != '~') ascii.push_back(static_cast<char>(c));
    std::string encoded, decoded;
    const ConversionStuck giveUp = [](std::size_t, std::string&) -> std::size_t { return 0; };
    // An encoding such as UTF-16 fails here, as it writes two bytes for each of these characters.
    if (!converters_->encode.convert(ascii, encoded, giveUp) || encoded != ascii ||
        !converters_->decode.convert(ascii, decoded, giveUp) || decoded != ascii)
        throw ToolError("--label-encoding", encoding + " is no code page for labels: its characters are not whole "
                                                       "bytes that keep ASCII (take one such as WINDOWS-1252, "
                                                       "ISO-8859-1, SHIFT_JIS, GBK, BIG5 or UTF-8)");
}

LabelCodec::~LabelCodec() = default;

namespace {

// Bytes that every code page for labels has as ASCII's own (the
// constructor checked it): a label of them alone is its own text.
bool AsciiOwn(const std::string& bytes) {
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // NUL, the backslash and the tilde are not among the characters the constructor checked,
        // so they go through the conversion.
        if (b == 0 || b >= kFirstC1 || c == '\\' || c == '~') return false;
    }
    return true;
}

}  // namespace

std::string LabelCodec::text(const std::string& bytes) const {
    if (AsciiOwn(bytes)) return bytes;
    std::string out;
    converters_->decode.convert(bytes, out, [&bytes](std::size_t at, std::string& o) -> std::size_t {
        const auto b = static_cast<unsigned char>(bytes[at]);
        if (b >= kFirstC1 && b <= kLastC1)
            AppendC1Control(o, b);
        else
            o += kReplacement;
        return 1;
    });
    return out;
}

bool LabelCodec::bytes(const std::string& text, std::string& out) const {
    if (!IsUtf8(text)) return false;
    return converters_->encode.convert(text, out, [&text](std::size_t at, std::string& o) -> std::size_t {
        unsigned cp = 0;
        const std::size_t n = Utf8At(text, at, cp);
        // Returning 0 gives up, so one character that the code page lacks makes the whole call
        // false. A C1 control is written as its single byte instead, and n skips its two bytes of
        // UTF-8.
        if (n == 0 || cp < kFirstC1 || cp > kLastC1) return 0;
        o.push_back(static_cast<char>(cp));
        return n;
    });
}

bool LabelCodec::fit(const std::string& text, std::size_t limit, bool replaceUnwritable, FittedLabel& out) const {
    out = FittedLabel{};
    if (!IsUtf8(text)) return false;
    std::string whole;
    // Text that converts whole and fits needs no cutting; the slower way below serves the rest.
    if (bytes(text, whole) && whole.size() <= limit) {
        out.bytes = whole;
        out.fullBytes = whole.size();
        return true;
    }
    // Character by character: what each one is in the code page, or '?'.
    std::string character, encoded;
    for (std::size_t i = 0; i < text.size();) {
        unsigned cp = 0;
        // Not 0, since the whole text was checked as UTF-8 above, so the loop moves on each time.
        const std::size_t n = Utf8At(text, i, cp);
        character.assign(text, i, n);
        i += n;
        if (!bytes(character, encoded)) {
            if (!replaceUnwritable) return false;
            encoded = "?";
            out.replaced = true;
        }
        out.fullBytes += encoded.size();
        if (out.fullBytes <= limit) out.bytes += encoded;
    }
    return true;
}

bool IsUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        unsigned cp = 0;
        const std::size_t n = Utf8At(text, i, cp);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::size_t ControlCharacterAt(const std::string& text) {
    constexpr unsigned char kFirstPrintable = 0x20;
    constexpr unsigned char kDelete = 0x7F;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and pass for
        // control characters.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < kFirstPrintable || c == kDelete) return i;
    }
    return std::string::npos;
}

// Control characters and bytes that are not UTF-8 come out as \xNN, one for each byte: a line feed
// as \x0A, U+0085 as \xC2\x85. The backslash is escaped too, as \x5C, so that an escape in the
// result cannot be mistaken for text of the label.
std::string PrintableText(const std::string& text) {
    constexpr unsigned kFirstPrintable = 0x20;
    constexpr unsigned kDelete = 0x7F;
    // Most labels are printable ASCII throughout, and stay as they are.
    bool plain = true;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        plain = plain && b >= kFirstPrintable && b < kDelete && c != '\\';
    }
    if (plain) return text;
    std::string out;
    const auto escape = [&out](unsigned char c) {
        char escaped[8];
        std::snprintf(escaped, sizeof(escaped), "\\x%02X", c);
        out += escaped;
    };
    for (std::size_t i = 0; i < text.size();) {
        unsigned cp = 0;
        const std::size_t n = Utf8At(text, i, cp);
        if (n == 0 || cp < kFirstPrintable || cp == kDelete || cp == '\\' || (cp >= kFirstC1 && cp <= kLastC1)) {
            // A byte that starts no valid sequence is escaped alone, and the scan takes up again
            // at the next one.
            const std::size_t bytes = n == 0 ? 1 : n;
            for (std::size_t k = 0; k < bytes; ++k) escape(static_cast<unsigned char>(text[i + k]));
            i += bytes;
            continue;
        }
        out.append(text, i, n);
        i += n;
    }
    return out;
}

}  // namespace qrbtool
