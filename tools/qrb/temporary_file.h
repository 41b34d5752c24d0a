// Files of qrb's own: partial outputs beside their targets, and in the
// system's temporary folder (TMPDIR) copies of standard input and spools of
// outputs that go to a stream. Each is guarded from before it exists, so
// that an ending signal removes it.
#pragma once

#include <cstdio>
#include <string>

namespace qrbtool {

struct TemporaryFile {
    std::string path;
    int guard = -1;  // its slot in output_guard.h
};

// Makes path a new empty file, guarded before it exists so that no moment
// leaves it behind (one a killed process of this number left is replaced);
// returns its guard slot. Throws a ToolError naming `about`.
int MakeGuardedNewFile(const std::string& path, const std::string& about);

// Makes a new empty file "PREFIXpid-n.EXT" there; throws a ToolError naming
// `about` when it cannot.
TemporaryFile MakeTemporaryFile(const std::string& prefix, const std::string& extension, const std::string& about);

// Copies what remains of from into to; 0, or the system's error number with
// readFailed telling which side failed.
int CopyAll(std::FILE* from, std::FILE* to, bool& readFailed);

}  // namespace qrbtool
