#include "qrb/commands/jobs_option.h"

#include "hostkit/core/side_by_side.h"

namespace qrbtool {

namespace {
// More decoders than this gain nothing on any machine and cost memory.
constexpr unsigned kMaxJobs = 256;
}  // namespace

void AddJobsOption(CLI::App& cmd, JobsChoice& jobs) {
    jobs.count = hostkit::ProcessorCount();
    jobs.option = cmd.add_option("--jobs", jobs.count,
                                   "Decoders side by side (default: the processors; 1 decodes in one pass)")
                       ->check(CLI::Range(1u, kMaxJobs))
                       ->capture_default_str();
}

void ApplyJobs(const JobsChoice& jobs, hostkit::PlayOptions& options) {
    options.jobs = jobs.count;
    if (jobs.option != nullptr && jobs.option->count() > 0) options.minPartedBytes = 0;
}

}  // namespace qrbtool
