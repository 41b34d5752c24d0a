// Where an output goes. A name that is a symbolic link stands for the file
// it names, which is replaced and the link kept; a FIFO, a device, a socket
// and standard output ("-") are streams, written straight, never replaced.
// One implementation per system: output_target_posix.cpp and
// output_target_windows.cpp.
#pragma once

#include <cstdio>
#include <string>

namespace qrbtool {

// The name that stands for standard output (and, as an input, standard input).
inline constexpr char kStandardStream[] = "-";

struct OutputTarget {
    std::string path;  // the file replaced (links followed), or the stream's name
    bool stream = false;
    bool standardOutput = false;
};

// Throws a ToolError naming given when it names a folder, a folder that does
// not exist, or links that lead nowhere.
OutputTarget ResolveOutputTarget(const std::string& given);

// Opens a stream target for writing in binary; null with error set when
// that fails. Closing the FILE leaves standard output open.
std::FILE* OpenStreamTarget(const OutputTarget& target, int& error);

}  // namespace qrbtool
