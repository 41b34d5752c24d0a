// The root of every interface: a table of operations that begins with these three.
#pragma once

#include <cstdint>

#include "kel/call.h"
#include "kel/guid.h"
#include "kel/result.h"

class IKelUnknown {
public:
    virtual KelResult KEL_CALL QueryInterface(const KelGuid* iid, void** out) = 0;
    virtual std::uint32_t KEL_CALL AddRef() = 0;
    virtual std::uint32_t KEL_CALL Release() = 0;
};

// Table slot of an operation that this system never calls; it keeps the
// following operations at their places, and answers "not implemented" for
// any implementation that leaves it alone.
#define KEL_SKIPPED_SLOT(n) \
    virtual KelResult KEL_CALL Skipped##n() { return kResNotImplemented; }
