#include "label_text.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>

#include "tool_error.h"

namespace qrbtool {

namespace {

constexpr char kUtf8[] = "UTF-8";
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);
constexpr unsigned kFirstC1 = 0x80;
constexpr unsigned kLastC1 = 0x9F;
constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

void AppendUtf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | cp >> 6));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | cp >> 12));
        out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// The length of the UTF-8 sequence at text[i] and its code point; 0 when
// the bytes there are not UTF-8.
std::size_t Utf8At(const std::string& text, std::size_t i, unsigned& cp) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned lead = b(i);
    std::size_t n = 0;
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
    if (i + n > text.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        cp = cp << 6 | (b(i + k) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

// Converts in through cd; at a sequence cd cannot take, `stuck` decides:
// it appends what stands for the bytes at `at` and says how many it took,
// or 0 to give up.
template <class Stuck>
bool Convert(iconv_t cd, const std::string& in, std::string& out, Stuck stuck) {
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
        const int error = errno;
        out.append(buffer, static_cast<std::size_t>(dst - buffer));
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
    iconv(cd, nullptr, nullptr, &dst, &room);
    out.append(buffer, static_cast<std::size_t>(dst - buffer));
    return true;
}

}  // namespace

struct LabelCodec::Converters {
    iconv_t decode = kNoConverter;
    iconv_t encode = kNoConverter;
    ~Converters() {
        if (decode != kNoConverter) iconv_close(decode);
        if (encode != kNoConverter) iconv_close(encode);
    }
};

LabelCodec::LabelCodec(const std::string& encoding) : encoding_(encoding), converters_(new Converters()) {
    converters_->decode = iconv_open(kUtf8, encoding.c_str());
    converters_->encode = iconv_open(encoding.c_str(), kUtf8);
    if (converters_->decode == kNoConverter || converters_->encode == kNoConverter)
        throw ToolError("--label-encoding", "iconv knows no encoding named \"" + encoding + "\"");
}

LabelCodec::~LabelCodec() = default;

std::string LabelCodec::text(const std::string& bytes) const {
    std::string out;
    Convert(converters_->decode, bytes, out, [&bytes](std::size_t at, std::string& o) -> std::size_t {
        const auto b = static_cast<unsigned char>(bytes[at]);
        if (b >= kFirstC1 && b <= kLastC1)
            AppendUtf8(o, b);
        else
            o += kReplacement;
        return 1;
    });
    return out;
}

bool LabelCodec::bytes(const std::string& text, std::string& out) const {
    for (std::size_t i = 0; i < text.size();) {
        unsigned cp = 0;
        const std::size_t n = Utf8At(text, i, cp);
        if (n == 0) return false;
        i += n;
    }
    return Convert(converters_->encode, text, out, [&text](std::size_t at, std::string& o) -> std::size_t {
        unsigned cp = 0;
        const std::size_t n = Utf8At(text, at, cp);
        if (n == 0 || cp < kFirstC1 || cp > kLastC1) return 0;
        o.push_back(static_cast<char>(cp));
        return n;
    });
}

std::string PrintableText(const std::string& text) {
    constexpr unsigned kFirstPrintable = 0x20;
    constexpr unsigned kDelete = 0x7F;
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
