// The command a command line names, checked before CLI11 parses it, so that
// a misspelt one is said as such with the commands there are.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

namespace qrbtool {

// Throws a usage error ("unknown command frob; the commands are info, ...")
// when the first argument that is no option of qrb's own names no command.
void CheckCommandName(CLI::App& app, const std::vector<std::string>& args);

}  // namespace qrbtool
