// The test side of the module's own-results seam, built into the test build
// of the module: a result a test arms fails once, with the code it chose;
// every other call succeeds, as in the module itself.
#include "kel/entry_points.h"
#include "module/export/own_results.h"

namespace {

struct Armed {
    bool armed = false;
    KelResult code = kResOk;
};

Armed gArmed[static_cast<int>(OwnResult::Count)];

}  // namespace

KelResult OwnResultOf(OwnResult call) {
    Armed& slot = gArmed[static_cast<int>(call)];
    if (!slot.armed) return kResOk;
    slot.armed = false;
    return slot.code;
}

// The test program finds this by name in the loaded library: the next call
// of the given result (an OwnResult) fails with code.
extern "C" KEL_EXPORT void QrbFailOwnResultOnce(int call, KelResult code) {
    if (call < 0 || call >= static_cast<int>(OwnResult::Count)) return;
    gArmed[call] = {true, code};
}
