// The one host and module a qrb process holds.
#pragma once

#include <memory>
#include <string>

#include "hostkit/core/loader.h"

namespace qrbtool {

// Path of the module library: --module, or the one in ToolLibraryFolder().
void SetModulePath(const std::string& path);

// The folder of the module and the plot renderer: beside the program (a
// build folder, the Windows zip) or, where the program is installed, the
// library folder of its prefix.
std::string ToolLibraryFolder();

// Why a library could not be loaded, as the system says it, without the
// library's path in front: the line that reports it names the file already.
std::string LoadFailureReason(const std::string& library, const std::string& why);

// Loads the module into a host with the codec adapters, once; throws a
// ToolError when it cannot.
hostkit::HostSession& Session();

// Releases the host and the module; true when the module could be unloaded.
bool CloseSession();

}  // namespace qrbtool
