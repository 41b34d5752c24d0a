// Results of the agent's sound-stream receptor that always succeed and that
// the agent's callers check all the same: its AttachReceptor, SetAnchorList
// and GetReceived. A build of the module for tests (QRB_OWN_RESULT_SEAM)
// takes each of them from the test program (tests/module/seam), so that those
// checks can be run; in every other build each is the constant 0 and costs
// nothing. A result comes after its operation did its work (the list stored,
// the references handed out), so a failing one also shows that the callers
// release what they got.
#pragma once

#include "kel/result.h"

enum class OwnResult { ReceptorAttach, ReceptorSetAnchorList, ReceptorGetReceived, Count };

#if defined(QRB_OWN_RESULT_SEAM)
KelResult OwnResultOf(OwnResult call);
#else
constexpr KelResult OwnResultOf(OwnResult) { return kResOk; }
#endif
