// The one host and module a qrb process holds.
#pragma once

#include <memory>
#include <string>

#include "loader.h"

namespace qrbtool {

// Path of the module library: --module, or the library beside the program.
void SetModulePath(const std::string& path);

// Loads the module into a host with the codec adapters, once; throws a
// ToolError when it cannot.
hostkit::HostSession& Session();

// Releases the host and the module; true when the module could be unloaded.
bool CloseSession();

}  // namespace qrbtool
