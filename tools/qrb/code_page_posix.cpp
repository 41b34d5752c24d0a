#include "code_page.h"

#include <iconv.h>

#include <cerrno>

namespace qrbtool {

namespace {

constexpr char kUtf8[] = "UTF-8";
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);
constexpr std::size_t kIconvFailed = static_cast<std::size_t>(-1);
// Room for what one character (and a shift sequence) becomes.
constexpr std::size_t kCharacterBytes = 64;
// The longest input sequence of one character looked for.
constexpr std::size_t kMaxSequenceBytes = 8;

// Converts the one character at in[at...] onto out and says how many bytes
// it took: 0 where iconv cannot convert it exactly, because it refuses it
// (glibc) or puts a stand-in for it and counts the conversion irreversible
// (musl, as in the WebAssembly build).
std::size_t ConvertOne(iconv_t cd, const std::string& in, std::size_t at, std::string& out) {
    char buffer[kCharacterBytes];
    for (std::size_t n = 1; n <= kMaxSequenceBytes && at + n <= in.size(); ++n) {
        char* src = const_cast<char*>(in.data() + at);
        std::size_t left = n;
        char* dst = buffer;
        std::size_t room = sizeof(buffer);
        const std::size_t r = iconv(cd, &src, &left, &dst, &room);
        // A sequence cut short: one byte more.
        if (r == kIconvFailed && errno == EINVAL) continue;
        if (r != 0) return 0;
        out.append(buffer, static_cast<std::size_t>(dst - buffer));
        return n - left;
    }
    return 0;
}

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
    std::size_t at = 0;
    while (at < in.size()) {
        const std::size_t converted = ConvertOne(cd, in, at, out);
        if (converted > 0) {
            at += converted;
            continue;
        }
        const std::size_t took = stuck(at, out);
        if (took == 0) return false;
        at += took;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    char buffer[kCharacterBytes];
    char* dst = buffer;
    std::size_t room = sizeof(buffer);
    iconv(cd, nullptr, nullptr, &dst, &room);
    out.append(buffer, static_cast<std::size_t>(dst - buffer));
    return true;
}

}  // namespace qrbtool
