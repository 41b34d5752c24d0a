/*
 * Lowers the soft RLIMIT_FSIZE on construction and puts the saved limits back on destruction,
 * where holds_ decides whether there is anything to undo.
 */
#include "file_size_limit.h"

#if !defined(_WIN32)
#include <sys/resource.h>

#include <csignal>
#endif

namespace qrbtest {

#if defined(_WIN32)

// Windows sets no limit on a process's file sizes.
FileSizeLimit::FileSizeLimit(std::uint64_t) {}
FileSizeLimit::~FileSizeLimit() {}

#else

FileSizeLimit::FileSizeLimit(std::uint64_t bytes) {
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0) return;
    before_ = limit.rlim_cur;
    beforeMax_ = limit.rlim_max;
    // Ignored before the limit drops, since the default action of SIGXFSZ ends the process. An
    // earlier SIG_IGN is remembered, so the destructor leaves it.
    signalIgnored_ = std::signal(SIGXFSZ, SIG_IGN) == SIG_IGN;
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    holds_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    if (!holds_ && !signalIgnored_) std::signal(SIGXFSZ, SIG_DFL);
}

FileSizeLimit::~FileSizeLimit() {
    if (!holds_) return;
    rlimit limit{};
    limit.rlim_cur = static_cast<rlim_t>(before_);
    limit.rlim_max = static_cast<rlim_t>(beforeMax_);
    setrlimit(RLIMIT_FSIZE, &limit);
    if (!signalIgnored_) std::signal(SIGXFSZ, SIG_DFL);
}

#endif

}  // namespace qrbtest
