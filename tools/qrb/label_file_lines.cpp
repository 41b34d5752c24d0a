/*
 * Splits a label file, or text held in memory, into lines and turns each into UTF-8. The first
 * next() has startEncoding() look for a byte order mark, which settles the width of a unit for all
 * that follows. nextUnit() then takes units from the buffer, calling fill() when it runs short,
 * and next() gathers them as raw bytes until a line ending, when decode() converts the whole line.
 */
#include "label_file_lines.h"

#include <cstring>

#include "hostkit/core/file_open.h"
#include "tool_error.h"

namespace qrbtool {

namespace {

constexpr std::size_t kReadBytes = 65536;
constexpr unsigned kCr = 0x0D;
constexpr unsigned kLf = 0x0A;
constexpr unsigned char kUtf8Bom[] = {0xEF, 0xBB, 0xBF};
constexpr unsigned char kUtf16LeBom[] = {0xFF, 0xFE};
constexpr unsigned char kUtf16BeBom[] = {0xFE, 0xFF};

}  // namespace

LabelFileLines::LabelFileLines(const std::string& path, const LabelCodec* codePage)
    : path_(path), codePage_(codePage), file_(hostkit::OpenCFile(path, hostkit::FileMode::Read), std::fclose), buffer_(kReadBytes) {
    if (!file_) throw ToolError(path, "cannot read the label file");
}

// The text is the whole buffer and ended_ starts true, so fill() returns before it touches the
// null file.
LabelFileLines::LabelFileLines(const std::string& name, const std::string& text, const LabelCodec* codePage)
    : path_(name), codePage_(codePage), file_(nullptr, std::fclose), buffer_(text.begin(), text.end()),
      held_(text.size()), ended_(true) {}

LabelFileLines::~LabelFileLines() = default;

// More bytes into the buffer, keeping those not yet taken; false at the end.
bool LabelFileLines::fill() {
    if (ended_) return false;
    // Moving the rest to the front makes room for the read. Callers come here with no more than
    // two bytes left, so fread is not asked for zero bytes, which would look like the end.
    std::memmove(buffer_.data(), buffer_.data() + at_, held_ - at_);
    held_ -= at_;
    at_ = 0;
    const std::size_t got = std::fread(buffer_.data() + held_, 1, buffer_.size() - held_, file_.get());
    if (std::ferror(file_.get())) throw ToolError(path_, "cannot read the label file");
    held_ += got;
    if (got == 0) ended_ = true;
    return got > 0;
}

void LabelFileLines::startEncoding() {
    started_ = true;
    // A read may bring fewer bytes than the longest mark, so this goes on until there are three or
    // the file ends.
    while (held_ < sizeof(kUtf8Bom) && fill()) {
    }
    const auto begins = [this](const unsigned char* mark, std::size_t n) {
        return held_ >= n && std::memcmp(buffer_.data(), mark, n) == 0;
    };
    if (begins(kUtf8Bom, sizeof(kUtf8Bom))) {
        encoding_ = Encoding::Utf8;
        at_ = sizeof(kUtf8Bom);
    } else if (begins(kUtf16LeBom, sizeof(kUtf16LeBom)) || begins(kUtf16BeBom, sizeof(kUtf16BeBom))) {
        const bool little = buffer_[0] == kUtf16LeBom[0];
        encoding_ = little ? Encoding::Utf16Le : Encoding::Utf16Be;
        utf16_ = std::make_unique<CodePageConversion>(little ? "UTF-16LE" : "UTF-16BE", true);
        at_ = sizeof(kUtf16LeBom);
    }
}

// One byte, or one 16-bit unit of UTF-16; false at the end.
bool LabelFileLines::nextUnit(unsigned& unit) {
    const std::size_t width = utf16_ ? 2 : 1;
    // Only UTF-16 can have a byte left over here: with one-byte units, too few means none.
    if (held_ - at_ < width && !fill() && held_ - at_ < width) {
        if (held_ != at_) throw ToolError(path_, "the UTF-16 text ends in half a character");
        return false;
    }
    // A read that brought one byte of a pair is not the end; try again for the other.
    if (held_ - at_ < width) return nextUnit(unit);
    const unsigned char* p = buffer_.data() + at_;
    unit = width == 1 ? p[0] : encoding_ == Encoding::Utf16Le ? (p[0] | p[1] << 8) : (p[0] << 8 | p[1]);
    at_ += width;
    return true;
}

std::string LabelFileLines::decode(const std::string& raw) const {
    // next() has counted the line already, so number_ is the line being decoded.
    const std::string where = "line " + std::to_string(number_);
    if (utf16_) {
        std::string out;
        if (!utf16_->convert(raw, out, [](std::size_t, std::string&) -> std::size_t { return 0; }))
            throw ToolError(path_, where + " is not UTF-16 text");
        return out;
    }
    if (encoding_ == Encoding::Utf8) {
        if (!IsUtf8(raw)) throw ToolError(path_, where + " is not UTF-8 text, as the byte order mark says");
        return raw;
    }
    if (codePage_ != nullptr) return codePage_->text(raw);
    // Decided line by line, so one file may hold both UTF-8 lines and lines in the fallback code
    // page.
    return IsUtf8(raw) ? raw : fallback_.text(raw);
}

bool LabelFileLines::next(std::string& line) {
    if (!started_) startEncoding();
    std::string raw;
    unsigned unit = 0;
    bool any = false;
    const std::size_t width = utf16_ ? 2 : 1;
    while (nextUnit(unit)) {
        // A CR ends its line at once, without looking ahead, and the LF that may follow is dropped
        // on the next call. It goes before any is set, so "a\r\n" gives one line and no empty one
        // after it.
        if (pendingCr_) {
            pendingCr_ = false;
            if (unit == kLf) continue;  // the LF of a CRLF
        }
        any = true;
        if (unit == kCr || unit == kLf) {
            pendingCr_ = unit == kCr;
            ++number_;
            line = decode(raw);
            return true;
        }
        // A line of exactly kMaxLineBytes still passes. number_ counts finished lines, hence the
        // one added.
        if (raw.size() + width > kMaxLineBytes)
            throw ToolError(path_, "line " + std::to_string(number_ + 1) + " is longer than " +
                                       std::to_string(kMaxLineBytes) + " bytes, more than a label file's line holds");
        if (width == 1) {
            raw.push_back(static_cast<char>(unit));
        } else {
            // Back into the bytes of the file's own order for the conversion.
            const char hi = static_cast<char>(unit >> 8), lo = static_cast<char>(unit & 0xFF);
            raw += encoding_ == Encoding::Utf16Le ? std::string{lo, hi} : std::string{hi, lo};
        }
    }
    if (!any) return false;
    // The last line needs no line ending.
    ++number_;
    line = decode(raw);
    return true;
}

}  // namespace qrbtool
