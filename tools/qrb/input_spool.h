// "-" as an input: standard input, copied whole into a temporary file first,
// since every command seeks in what it reads. The copy is removed when qrb
// ends, and by the ending signals as an output is.
#pragma once

#include <string>

namespace qrbtool {

// The file to read for an input as the command line names it: itself, or
// for "-" the copy of standard input (made once).
std::string InputPath(const std::string& given);

// The name messages use for a file read: "standard input" for the copy.
std::string ShownName(const std::string& path);

}  // namespace qrbtool
