// Names of result codes, for messages people read.
#pragma once

#include <string>

#include "kel/result.h"

namespace hostkit {

// "kResInvalidFile" for a named code, "0x8004ABCD" for any other.
std::string ResultName(KelResult code);

}  // namespace hostkit
