// Windows builds only: the UTF-8 text the host kit and the tool carry, as the
// UTF-16 text the system's wide calls take, and back.
#pragma once

#include <string>

namespace hostkit {

std::wstring WideOf(const std::string& utf8);
std::string Utf8Of(const wchar_t* wide, std::size_t length);
std::string Utf8Of(const std::wstring& wide);

}  // namespace hostkit
