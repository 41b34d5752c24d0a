// Windows builds only: the handles of the files opened for writing, noted as
// they are opened, so that a program ending early can close them all before
// it removes what it was writing. wine, unlike Windows, removes a file whose
// removal waits for its handles only after the process is seen to have
// ended; closed first, the file goes at once.
#pragma once

namespace hostkit {

// Notes a HANDLE; the most recent ones are kept, the oldest given up.
void NoteWrittenFile(void* handle);
// Closes every noted handle still open (some may have been closed and
// their values taken again: only for a process about to end).
void CloseWrittenFiles();

}  // namespace hostkit
