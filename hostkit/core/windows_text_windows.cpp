/*
 * Converts between UTF-8 and UTF-16, each way in two calls: one measures, the next fills a string
 * of that size.
 */
#include "windows_text.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace hostkit {

std::wstring WideOf(const std::string& utf8) {
    // The system call reports a length of 0 as an error, so empty text is answered first.
    if (utf8.empty()) return std::wstring();
    const int size = static_cast<int>(utf8.size());
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(n > 0 ? static_cast<std::size_t>(n) : 0u, L'\0');
    // The explicit length keeps a terminator out of the result; a failed measurement leaves the
    // string empty.
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, &wide[0], n);
    return wide;
}

std::string Utf8Of(const wchar_t* wide, std::size_t length) {
    if (length == 0) return std::string();
    const int size = static_cast<int>(length);
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide, size, nullptr, 0, nullptr, nullptr);
    std::string utf8(n > 0 ? static_cast<std::size_t>(n) : 0u, '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide, size, &utf8[0], n, nullptr, nullptr);
    return utf8;
}

std::string Utf8Of(const std::wstring& wide) { return Utf8Of(wide.data(), wide.size()); }

}  // namespace hostkit
