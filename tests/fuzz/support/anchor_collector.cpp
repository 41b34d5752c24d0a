/*
 * Checks that each anchor dictionary a module delivers yields a frame and a label, and counts the
 * dictionaries.
 */
#include "anchor_collector.h"

#include "fuzz_target.h"
#include "kel/host_services.h"

namespace qrbfuzz {

namespace {
constexpr std::uint32_t kLabelBytes = 256;
}

KelResult AnchorCollector::PutAnchor(HostDict* anchor) {
    Check(anchor != nullptr, "PutAnchor without a dictionary");
    // Check returns when a failure hook is set, so null must still stop here.
    if (anchor == nullptr) return kResBadParameter;
    std::int32_t frame = 0;
    char label[kLabelBytes] = {};
    Check(anchor->Get(kDictTypeInt32, &frame, sizeof(frame), "Anchor_FrameStart") == kResOk, "anchor without a frame");
    Check(anchor->Get(kDictTypeText, label, sizeof(label), "Anchor_Label") == kResOk, "anchor without a label");
    ++anchors;
    return kResOk;
}

}  // namespace qrbfuzz
