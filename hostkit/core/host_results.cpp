#include "host_results.h"

#include <cerrno>

namespace hostkit {

namespace {

struct NamedIoFailure {
    int error;
    KelResult code;
};

// The failures a user can do something about, by the system's error number.
static const NamedIoFailure kIoFailures[] = {
    {ENOSPC, kResHostNoSpace},
    {EFBIG, kResHostFileTooBig},
};

}  // namespace

KelResult IoFailure(int error) {
    for (const NamedIoFailure& f : kIoFailures)
        if (f.error == error) return f.code;
    return kResHostIo;
}

int IoFailureError(KelResult code) {
    for (const NamedIoFailure& f : kIoFailures)
        if (f.code == code) return f.error;
    return 0;
}

}  // namespace hostkit
