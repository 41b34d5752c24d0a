// Windows builds only: the console handler that InstallSignalHandlers
// installs (platform_windows.cpp), named so that a test build can call it
// as the console would: it removes the guarded output and ends qrb with
// 128 + the event's signal number.
#pragma once

namespace qrbtool {

// A console event handler (BOOL WINAPI (DWORD)); it does not return.
int __stdcall EndOnConsoleEvent(unsigned long event);

}  // namespace qrbtool
