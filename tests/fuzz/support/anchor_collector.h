// An anchor receptor for fuzz targets: it reads each anchor dictionary as a
// host would and counts what it is given.
#pragma once

#include <cstdint>

#include "hostkit/core/host_object.h"
#include "kel/receptors.h"

namespace qrbfuzz {

class AnchorCollector : public hostkit::HostObject<IKelReceptorAnchor> {
public:
    AnchorCollector() : HostObject("AnchorCollector") {}
    KelResult KEL_CALL AttachReceptor(IKelUnknown*) override { return kResOk; }
    KelResult KEL_CALL ReceptorOp4(void*) override { return kResNotImplemented; }
    KelResult KEL_CALL BeginAnchors(std::uint32_t*, std::uint32_t*) override {
        ++begins;
        return kResOk;
    }
    KelResult KEL_CALL PutAnchor(HostDict* anchor) override;
    KelResult KEL_CALL EndAnchors() override {
        ++ends;
        return kResOk;
    }

    int begins = 0;
    int ends = 0;
    std::uint32_t anchors = 0;
};

}  // namespace qrbfuzz
