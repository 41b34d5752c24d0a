// Anchor labels are bytes in the host's code page. On the command line, in
// JSON and in label files they are UTF-8 text: decoded from and encoded into
// a code page by iconv's names (Windows-1252 unless told otherwise).
#pragma once

#include <memory>
#include <string>

namespace qrbtool {

// The host's usual code page.
inline constexpr char kDefaultLabelEncoding[] = "WINDOWS-1252";

// A label's bytes made to fit the format's field: whole characters only.
struct FittedLabel {
    std::string bytes;          // at most the field's length
    std::size_t fullBytes = 0;  // the length of the whole label in the code page
    bool replaced = false;      // characters the code page cannot hold became '?'
    bool cut() const { return fullBytes > bytes.size(); }
};

class LabelCodec {
public:
    // Throws a ToolError (file "--label-encoding") when iconv does not know
    // the name, or when the code page's characters are not whole bytes of
    // which ASCII's are its own (UTF-16 and UTF-32 are no code pages for labels).
    explicit LabelCodec(const std::string& encoding = kDefaultLabelEncoding);
    ~LabelCodec();
    LabelCodec(const LabelCodec&) = delete;
    LabelCodec& operator=(const LabelCodec&) = delete;

    const std::string& encoding() const { return encoding_; }
    // The label's text. A byte the code page leaves undefined stands for
    // the control character of its value (0x80 to 0x9F) or U+FFFD.
    std::string text(const std::string& bytes) const;
    // The label's bytes; false when the text is not UTF-8 or holds a
    // character the code page cannot write. Control characters U+0080 to
    // U+009F that the code page lacks are written as their byte.
    bool bytes(const std::string& text, std::string& out) const;
    // The label's bytes cut to `limit` at a character's end. Characters the
    // code page cannot hold become '?' with replaceUnwritable, else make it
    // false; false too when the text is not UTF-8.
    bool fit(const std::string& text, std::size_t limit, bool replaceUnwritable, FittedLabel& out) const;

private:
    std::string encoding_;
    struct Converters;
    std::unique_ptr<Converters> converters_;
};

// Whether text is UTF-8 throughout.
bool IsUtf8(const std::string& text);

// The offset of the first control character of a label (below U+0020, and
// DELETE), or npos. Labels hold none: a listing could not show them as
// they are, and label files end their lines and fields with them.
std::size_t ControlCharacterAt(const std::string& text);

// UTF-8 text made fit for one line: control characters, backslashes and
// bytes that are not UTF-8 become \xNN; other characters stay as they are.
std::string PrintableText(const std::string& text);

}  // namespace qrbtool
