/*
 * Keeps the last temporary-file error in one atomic shared by all threads.
 */
#include "temporary_file.h"

#include <atomic>
#include <cerrno>

#include "hostkit/core/host_results.h"

namespace hostkit {

namespace {

std::atomic<int> gLastFailure{0};

}  // namespace

KelResult TemporaryFileFailure(int error) {
    // 0 is noted as EIO, because a stored 0 means no failure.
    gLastFailure = error != 0 ? error : EIO;
    return IoFailure(error);
}

int LastTemporaryFileFailure() { return gLastFailure; }

void ForgetTemporaryFileFailure() { gLastFailure = 0; }

}  // namespace hostkit
