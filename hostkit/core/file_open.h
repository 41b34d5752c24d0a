// Files opened by their UTF-8 names as C streams, for the readers and the
// libraries (libsndfile, libmpg123) that take one. On Windows the name goes
// through the wide calls, whatever the code page, and the file is shared
// for deleting, so that a program ending early can remove a file it still
// has open (file_open_posix.cpp, file_open_windows.cpp).
#pragma once

#include <cstdio>
#include <string>

namespace hostkit {

enum class FileMode {
    Read,    // an existing file, for reading
    Create,  // made or emptied, for reading and writing
};

// The open stream, or nullptr with errno set to the system's error number.
std::FILE* OpenCFile(const std::string& path, FileMode mode);

// Writes count bytes at the stream's position: 0, or the system's error
// number of the write that failed. On Windows the bytes go to the system
// directly (after what the stream holds), since the C run-time reports a
// short write, such as the one that fills a disk, with no error number of
// its own; so every write to the stream must go through here.
int WriteToCFile(std::FILE* file, const void* data, std::size_t count);

// Closes such a stream, for std::unique_ptr.
struct CFileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace hostkit
