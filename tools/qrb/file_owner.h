// An output that replaces a file keeps that file's mode, and its owner and
// group where the user may set them. One implementation per system:
// file_owner_posix.cpp and file_owner_windows.cpp.
#pragma once

#include <string>

namespace qrbtool {

// Gives fresh the mode (and owner and group) of old, when old is a regular file.
void KeepOwnerAndMode(const std::string& old, const std::string& fresh);

}  // namespace qrbtool
