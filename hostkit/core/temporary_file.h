// Temporary files for data on its way (the encoder's spool and the MPEG data
// an info frame is joined to), made through the host kit's own file calls
// rather than the C library's tmpfile, which on Windows makes them in the
// root of the current drive (temporary_file_posix.cpp,
// temporary_file_windows.cpp).
//
// POSIX: an unnamed file (O_TMPFILE, else one removed as soon as it is
// made) in $TMPDIR, or /tmp. The conversion that spools runs before the
// module's writer names its output and knows nothing of it, and what it
// keeps is the encoded sound, a small part of the source; so the folder is
// the one a user sets aside for such files, and TMPDIR moves it.
// Windows: a file under a name no other process is given (CREATE_NEW), in
// the user's temporary folder (GetTempPathW), deleted on close
// (FILE_FLAG_DELETE_ON_CLOSE), so nothing stays even when the process is
// killed.
#pragma once

#include <cstdio>
#include <string>

#include "kel/result.h"

namespace hostkit {

// A new empty file, read and written, gone once closed; nullptr with errno
// set to the system's error number when none can be made.
std::FILE* OpenTemporaryFile();

// The folder those files are made in, as the system names it.
std::string TemporaryFolder();

// A temporary file that could not be made, read or written: notes the
// system's error number (for LastTemporaryFileFailure) and returns the
// host's result for it (IoFailure), so that its callers can pass it on.
KelResult TemporaryFileFailure(int error);
// The error number of the last such failure in this process, 0 for none;
// it tells a failure of the encoder's own file from one of its source.
int LastTemporaryFileFailure();
void ForgetTemporaryFileFailure();

}  // namespace hostkit
