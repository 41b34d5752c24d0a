// The lines of a label file as UTF-8 text, read as a stream: any number of
// lines, each of a bounded length, ended by CR, LF or CRLF. A byte order
// mark names UTF-8, UTF-16LE or UTF-16BE; without one the lines are in the
// code page named, or UTF-8 where they are valid UTF-8 and Windows-1252
// where not.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "code_page.h"
#include "label_text.h"

namespace qrbtool {

class LabelFileLines {
public:
    // The longest line taken, in bytes of the file.
    static constexpr std::size_t kMaxLineBytes = 65536;

    // codePage: the code page of a file without a byte order mark, or null.
    // Throws a ToolError (on path) when the file cannot be opened.
    LabelFileLines(const std::string& path, const LabelCodec* codePage);
    // The lines of text held in memory (a FLAC file's CUESHEET comment);
    // name stands for the file in messages.
    LabelFileLines(const std::string& name, const std::string& text, const LabelCodec* codePage);
    ~LabelFileLines();
    LabelFileLines(const LabelFileLines&) = delete;
    LabelFileLines& operator=(const LabelFileLines&) = delete;

    // The next line; false at the end. Throws a ToolError when the file
    // cannot be read, a line is too long or its text is not what the file's
    // encoding says.
    bool next(std::string& line);
    // The number of the line next() gave last, from 1.
    std::size_t number() const { return number_; }

private:
    bool fill();
    bool nextUnit(unsigned& unit);
    void startEncoding();
    std::string decode(const std::string& raw) const;

    std::string path_;
    const LabelCodec* codePage_;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_;
    std::vector<unsigned char> buffer_;
    std::size_t at_ = 0;
    std::size_t held_ = 0;
    bool started_ = false;
    bool ended_ = false;
    enum class Encoding { Plain, Utf8, Utf16Le, Utf16Be } encoding_ = Encoding::Plain;
    std::unique_ptr<CodePageConversion> utf16_;
    LabelCodec fallback_;
    bool pendingCr_ = false;
    std::size_t number_ = 0;
};

}  // namespace qrbtool
