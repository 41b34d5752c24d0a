#include "jobs_option.h"

#include "side_by_side.h"

namespace qrbtool {

namespace {
// More decoders than this gain nothing on any machine and cost memory.
constexpr unsigned kMaxJobs = 256;
}  // namespace

void AddJobsOption(CLI::App* cmd, const std::shared_ptr<unsigned>& jobs) {
    *jobs = hostkit::ProcessorCount();
    cmd->add_option("--jobs", *jobs, "Decoders side by side (default: the processors; 1 decodes in one pass)")
        ->check(CLI::Range(1u, kMaxJobs))
        ->capture_default_str();
}

}  // namespace qrbtool
