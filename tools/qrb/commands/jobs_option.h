// --jobs N of the commands that decode: how many decoders work side by side.
#pragma once

#include <CLI/CLI.hpp>

#include "hostkit/codec/player.h"

namespace qrbtool {

struct JobsChoice {
    unsigned count = 1;
    const CLI::Option* option = nullptr;  // given on the command line when its count is not 0
};

// Adds --jobs to cmd; the count starts as the number of processors.
void AddJobsOption(CLI::App& cmd, JobsChoice& jobs);

// The choice in the player's terms: by default parts only where they gain;
// a --jobs given decodes in parts whatever the sound's length.
void ApplyJobs(const JobsChoice& jobs, hostkit::PlayOptions& options);

}  // namespace qrbtool
