#include "platform.h"

#include <unistd.h>

namespace qrbtool {

bool StderrIsTerminal() { return isatty(STDERR_FILENO) != 0; }

unsigned long ProcessId() { return static_cast<unsigned long>(getpid()); }

}  // namespace qrbtool
