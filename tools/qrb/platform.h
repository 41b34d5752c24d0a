// What the tool needs of the operating system to keep its outputs whole: the
// signals that end it early, and files made, written out to the disk and put
// in place; and whether it talks to a terminal. One implementation per
// system: platform_posix.cpp and platform_windows.cpp.
#pragma once

#include <string>
#include <vector>

namespace qrbtool {

// Installed once at start-up. SIGINT, SIGTERM and SIGHUP (unless they were
// ignored when qrb started) remove the output being written and end qrb with
// 128 + the signal's number. SIGBUS, raised when another program cuts a file
// short while qrb reads it through a mapping, removes the output too, says so
// in one line and ends qrb with 1.
void InstallSignalHandlers();
// The outputs those remove are those of output_guard.h.
// While held, those signals wait; on release, one that came meanwhile ends
// qrb (with 0 when the command's outputs are in place by then).
void HoldEndingSignals();
void ReleaseEndingSignals();

// Each returns 0, or the system's error number.
// Makes path a new empty file; fails when the name is taken. On Windows it
// stays open, shared, until RemoveFile or ReplaceFile, so that the console
// handler's delete is pending until the process ends.
int CreateNewFile(const std::string& path);
// Writes what the system holds of the file, or of the folder's entries, to
// the disk.
int SyncFile(const std::string& path);
int SyncFolder(const std::string& path);
// Removes the file at path.
int RemoveFile(const std::string& path);
// Puts from in the place of to in one step: whoever looks finds the old
// file or the new one, even after a crash.
int ReplaceFile(const std::string& from, const std::string& to);

// The system's words for an error number.
std::string ErrorText(int error);
// This process's number, as the system shows it.
long ProcessId();

// Standard input read as bytes (Windows would turn CR LF into LF).
void ReadStandardInputAsBytes();

// True when the process may open no more files (its descriptors used up).
bool DescriptorsExhausted();

// True when stderr is a terminal (a console on Windows).
bool StderrIsTerminal();

// The program's arguments as UTF-8 text, its name first. Windows hands main
// its arguments in the ANSI code page, which holds few characters; the
// command line it keeps is UTF-16.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

}  // namespace qrbtool
