// --jobs N of the commands that decode: how many decoders work side by side.
#pragma once

#include <memory>

#include <CLI/CLI.hpp>

namespace qrbtool {

// Adds --jobs to cmd; jobs starts as the number of processors.
void AddJobsOption(CLI::App* cmd, const std::shared_ptr<unsigned>& jobs);

}  // namespace qrbtool
