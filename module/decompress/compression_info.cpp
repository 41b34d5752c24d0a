// Placeholder until this interface object is built.
#include "../host/object_factories.h"

KelResult KEL_CALL CreateDcmpCompressionInfo(IKelUnknown*, void** out) {
    *out = nullptr;
    return kResNotImplemented;
}
