#include "file_cut_guard.h"

namespace qrbtool {

// The host kit maps no files on Windows: a file cut short there ends a read
// early, and the command fails as on any short file. Nothing to catch.
void InstallFileCutGuard() {}

void GuardOutput(const std::string&) {}

void UnguardOutput() {}

}  // namespace qrbtool
