// Conversion between UTF-8 and a code page named as iconv names them: iconv
// on POSIX systems (code_page_posix.cpp), Windows' own code pages on Windows
// (code_page_windows.cpp: the Windows, ISO 8859, DOS, Mac and a few East
// Asian code pages by their iconv names, and any CPnnn Windows has).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace qrbtool {

// At a sequence a conversion cannot take: appends what stands for the bytes
// at `at` of the input and says how many it took, or 0 to give up.
using ConversionStuck = std::function<std::size_t(std::size_t at, std::string& out)>;

class CodePageConversion {
public:
    // From the code page into UTF-8 (toUtf8) or the other way.
    CodePageConversion(const std::string& codePage, bool toUtf8);
    ~CodePageConversion();
    CodePageConversion(const CodePageConversion&) = delete;
    CodePageConversion& operator=(const CodePageConversion&) = delete;

    // False when the system knows no code page of that name.
    bool known() const;
    // Converts in into out; false when stuck gave up.
    bool convert(const std::string& in, std::string& out, const ConversionStuck& stuck) const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace qrbtool
