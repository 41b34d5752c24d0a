#include "platform.h"

#include <cstdio>

#include <io.h>
#include <process.h>

namespace qrbtool {

bool StderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

unsigned long ProcessId() { return static_cast<unsigned long>(_getpid()); }

}  // namespace qrbtool
