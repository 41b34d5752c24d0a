// Placeholder until this interface object is built.
#include "../host/object_factories.h"

KelResult KEL_CALL CreateAgentStreamReader(IKelUnknown*, void** out) {
    *out = nullptr;
    return kResNotImplemented;
}
