/*
 * Runs text through one iconv descriptor, opened in the constructor and closed with State. convert
 * feeds it the input in a loop, collecting the result through a 256-byte buffer. An error other
 * than a full buffer goes to stuck, which says how many bytes to skip. The descriptor keeps its
 * shift state between calls, so convert resets it before it starts.
 */
#include "code_page.h"

#include <iconv.h>

#include <cerrno>

namespace qrbtool {

namespace {

constexpr char kUtf8[] = "UTF-8";
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

}  // namespace

struct CodePageConversion::State {
    iconv_t cd = kNoConverter;
    ~State() {
        if (cd != kNoConverter) iconv_close(cd);
    }
};

CodePageConversion::CodePageConversion(const std::string& codePage, bool toUtf8) : state_(new State()) {
    state_->cd = toUtf8 ? iconv_open(kUtf8, codePage.c_str()) : iconv_open(codePage.c_str(), kUtf8);
}

CodePageConversion::~CodePageConversion() = default;

bool CodePageConversion::known() const { return state_->cd != kNoConverter; }

bool CodePageConversion::convert(const std::string& in, std::string& out, const ConversionStuck& stuck) const {
    const iconv_t cd = state_->cd;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    out.clear();
    char buffer[256];
    std::size_t at = 0;
    while (at < in.size()) {
        char* src = const_cast<char*>(in.data() + at);
        std::size_t left = in.size() - at;
        char* dst = buffer;
        std::size_t room = sizeof(buffer);
        const std::size_t r = iconv(cd, &src, &left, &dst, &room);
        // Saved at once, since the append below may change errno.
        const int error = errno;
        out.append(buffer, static_cast<std::size_t>(dst - buffer));
        // left counts the unread bytes: with 10 bytes in and 3 left, at becomes 7, the start of
        // the refused sequence.
        at = in.size() - left;
        if (r != static_cast<std::size_t>(-1)) continue;
        if (error == E2BIG) continue;
        const std::size_t took = stuck(at, out);
        if (took == 0) return false;
        at += took;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    char* dst = buffer;
    std::size_t room = sizeof(buffer);
    // With a null input iconv writes what brings a stateful encoding back to its initial state,
    // such as the closing escape of ISO-2022-JP.
    iconv(cd, nullptr, nullptr, &dst, &room);
    out.append(buffer, static_cast<std::size_t>(dst - buffer));
    return true;
}

}  // namespace qrbtool
