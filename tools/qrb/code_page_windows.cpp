/*
 * Converts text between UTF-8 and one other encoding, in either direction, with the Windows code
 * page calls. The constructor turns an encoding name into a pair of code page numbers, and convert
 * picks its route by that pair. UTF-16 on either side is converted as one block and fails as a
 * whole. Any other pair goes character by character through a small wide buffer, and a character
 * that cannot pass goes to the caller's callback, which decides whether to go on.
 */
#include "code_page.h"

#include <cctype>
#include <cstdlib>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace qrbtool {

namespace {

// Windows gives 0 a meaning of its own, CP_ACP, the system's default code page. An unknown name
// therefore has to be caught by known() before convert is called, as the Windows calls would
// accept the number.
constexpr UINT kNoCodePage = 0;
// Windows' numbers for UTF-16, which its code page calls do not take: the
// conversion goes through wide characters of its own.
constexpr UINT kUtf16Le = 1200;
constexpr UINT kUtf16Be = 1201;
constexpr std::size_t kMaxUtf8Sequence = 4;
// Room for one character: even a four-byte UTF-8 sequence becomes just two UTF-16 units, a
// surrogate pair.
constexpr int kWideRoom = 4;

// iconv's names of the code pages Windows has, upper case.
struct NamedCodePage {
    const char* name;
    UINT codePage;
};
static const NamedCodePage kCodePages[] = {
    {"UTF-8", CP_UTF8},       {"UTF8", CP_UTF8},        {"UTF-16LE", kUtf16Le},   {"UTF-16BE", kUtf16Be},        {"WINDOWS-1250", 1250},   {"WINDOWS-1251", 1251},
    {"WINDOWS-1252", 1252},   {"WINDOWS-1253", 1253},   {"WINDOWS-1254", 1254},   {"WINDOWS-1255", 1255},
    {"WINDOWS-1256", 1256},   {"WINDOWS-1257", 1257},   {"WINDOWS-1258", 1258},   {"ISO-8859-1", 28591},
    {"ISO-8859-2", 28592},    {"ISO-8859-3", 28593},    {"ISO-8859-4", 28594},    {"ISO-8859-5", 28595},
    {"ISO-8859-6", 28596},    {"ISO-8859-7", 28597},    {"ISO-8859-8", 28598},    {"ISO-8859-9", 28599},
    {"ISO-8859-13", 28603},   {"ISO-8859-15", 28605},   {"LATIN1", 28591},        {"US-ASCII", 20127},
    {"ASCII", 20127},         {"KOI8-R", 20866},        {"KOI8-U", 21866},        {"MACINTOSH", 10000},
    {"MAC", 10000},           {"SHIFT_JIS", 932},       {"SJIS", 932},            {"GBK", 936},
    {"GB2312", 936},          {"BIG5", 950},            {"EUC-KR", 949},          {"UHC", 949},
    {"IBM437", 437},          {"IBM850", 850},          {"IBM866", 866},
};
constexpr char kCodePagePrefix[] = "CP";

// Looks a name up in the table without regard to case, then tries it as "CP" and a decimal number:
// "cp1252" becomes "CP1252", which is not in the table, and its digits give 1252. The digits must
// run to the end of the name and Windows must have that code page, or the result is kNoCodePage;
// so is "CP" alone.
UINT CodePageNamed(std::string name) {
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const NamedCodePage& p : kCodePages)
        if (name == p.name) return p.codePage;
    const std::size_t prefix = sizeof(kCodePagePrefix) - 1;
    if (name.compare(0, prefix, kCodePagePrefix) == 0 && name.size() > prefix) {
        char* end = nullptr;
        const unsigned long number = std::strtoul(name.c_str() + prefix, &end, 10);
        if (*end == '\0' && IsValidCodePage(static_cast<UINT>(number))) return static_cast<UINT>(number);
    }
    return kNoCodePage;
}

// The bytes of the next character at in[at]: one, two for a lead byte of a
// double-byte code page, a UTF-8 sequence's length by its lead byte.
std::size_t CharacterBytes(UINT codePage, const std::string& in, std::size_t at) {
    const auto lead = static_cast<unsigned char>(in[at]);
    std::size_t n = 1;
    if (codePage == CP_UTF8) {
        // The lead byte's high bits give the length: 0xE2 masked with 0xF0 is 0xE0, so three
        // bytes. A stray continuation byte such as 0x80 matches no pattern and counts as one,
        // which leaves its refusal to ConvertCharacter.
        n = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 1;
    } else if (IsDBCSLeadByteEx(codePage, lead)) {
        n = 2;
    }
    // A sequence cut off by the end of the input is clipped to the bytes that are left, so the
    // conversion never reads past the string.
    return at + n <= in.size() ? n : in.size() - at;
}

// One character from one code page to another through UTF-16; false when
// either side cannot take it.
bool ConvertCharacter(UINT from, UINT to, const char* bytes, int count, std::string& out) {
    wchar_t wide[kWideRoom];
    const int wideCount = MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, bytes, count, wide, kWideRoom);
    if (wideCount <= 0) return false;
    char narrow[kMaxUtf8Sequence * 2];
    BOOL defaulted = FALSE;
    // Windows takes no such flags, and gives no such answer, for UTF-8.
    const bool toUtf8 = to == CP_UTF8;
    // Without WC_NO_BEST_FIT_CHARS Windows may put a similar-looking character in place of one the
    // code page lacks. With it such a character becomes the default one and sets defaulted, which
    // counts as failure. Nothing is appended to out before both checks pass.
    const int n = WideCharToMultiByte(to, toUtf8 ? 0 : WC_NO_BEST_FIT_CHARS, wide, wideCount, narrow, sizeof(narrow),
                                      nullptr, toUtf8 ? nullptr : &defaulted);
    if (n <= 0 || defaulted) return false;
    out.append(narrow, static_cast<std::size_t>(n));
    return true;
}

bool IsUtf16(UINT codePage) { return codePage == kUtf16Le || codePage == kUtf16Be; }

// UTF-16 bytes of either order into UTF-8; false for an odd count or a
// lone surrogate.
bool Utf16ToUtf8(const std::string& in, bool bigEndian, std::string& out) {
    if (in.size() % 2 != 0) return false;
    std::wstring wide(in.size() / 2, L'\0');
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const auto a = static_cast<unsigned char>(in[2 * i]), b = static_cast<unsigned char>(in[2 * i + 1]);
        // For the bytes 20 AC, big-endian order gives 0x20AC and little-endian order 0xAC20.
        wide[i] = static_cast<wchar_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
    }
    // An empty text has to return early, because the Windows call reports a length of 0 as an
    // error.
    if (wide.empty()) return true;
    const int n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, nullptr);
    if (n <= 0) return false;
    out.resize(static_cast<std::size_t>(n));
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), static_cast<int>(wide.size()), &out[0], n,
                        nullptr, nullptr);
    return true;
}

// UTF-8 into UTF-16 bytes of either order; false where it is not UTF-8.
bool Utf8ToUtf16(const std::string& in, bool bigEndian, std::string& out) {
    if (in.empty()) return true;
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, in.data(), static_cast<int>(in.size()), nullptr, 0);
    if (n <= 0) return false;
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, in.data(), static_cast<int>(in.size()), &wide[0], n);
    for (const wchar_t w : wide) {
        // wchar_t is 16 bits on Windows, so each one is a UTF-16 unit and a surrogate pair is
        // simply written as two units, high half first.
        const char hi = static_cast<char>(w >> 8 & 0xFF), lo = static_cast<char>(w & 0xFF);
        out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return true;
}

}  // namespace

struct CodePageConversion::State {
    UINT from = kNoCodePage;
    UINT to = kNoCodePage;
};

CodePageConversion::CodePageConversion(const std::string& codePage, bool toUtf8) : state_(new State()) {
    const UINT named = CodePageNamed(codePage);
    if (named == kNoCodePage) return;
    state_->from = toUtf8 ? named : CP_UTF8;
    state_->to = toUtf8 ? CP_UTF8 : named;
}

// Defined here because State is complete only in this file.
CodePageConversion::~CodePageConversion() = default;

bool CodePageConversion::known() const { return state_->from != kNoCodePage; }

bool CodePageConversion::convert(const std::string& in, std::string& out, const ConversionStuck& stuck) const {
    out.clear();
    if (IsUtf16(state_->from)) return Utf16ToUtf8(in, state_->from == kUtf16Be, out);
    if (IsUtf16(state_->to)) return Utf8ToUtf16(in, state_->to == kUtf16Be, out);
    for (std::size_t at = 0; at < in.size();) {
        const std::size_t n = CharacterBytes(state_->from, in, at);
        if (ConvertCharacter(state_->from, state_->to, in.data() + at, static_cast<int>(n), out)) {
            at += n;
            continue;
        }
        // The callback gets the byte offset of the character and the output so far, and answers
        // how many input bytes to pass over. Zero gives up, with the text converted up to there
        // left in out. The UTF-16 routes above never call it.
        const std::size_t took = stuck(at, out);
        if (took == 0) return false;
        at += took;
    }
    return true;
}

}  // namespace qrbtool
