// A host reader that acts as the source of an export: it delivers one sound
// into a sound-stream receptor (format, data stream, anchors). Concrete
// sources supply the description, the stream and the anchors.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host_object.h"
#include "kel/module_interfaces.h"
#include "kel/ref.h"

namespace hostkit {

struct SourceAnchor {
    std::int32_t frame = 0;  // sample frames from the start
    std::string label;
};

// Negotiates the description's rate, sample size, sample type and
// compression type, then SetFormat and SetStream on the receptor; then, when
// there are anchors and the receptor has an anchor interface, the anchors:
// AttachReceptor, BeginAnchors, one PutAnchor each, EndAnchors.
KelResult DeliverSound(IKelReceptorSoundStream* receptor, const SoundFormatRecord& description, HostStream* stream,
                       const std::vector<SourceAnchor>& anchors);

class SourceReader : public HostObject<IKelReader> {
public:
    explicit SourceReader(const char* kind) : HostObject(kind) {}

    KelResult KEL_CALL GetReceptorTypeCount(std::uint32_t* count) override;
    KelResult KEL_CALL GetReceptorType(std::int32_t index, KelGuid* iid) override;
    KelResult KEL_CALL SetFile(IKelUnknown*) override { return kResNotImplemented; }
    KelResult KEL_CALL SetOptions(HostDict*) override { return kResNotImplemented; }
    KelResult KEL_CALL GetOptions(HostDict**) override { return kResNotImplemented; }
    KelResult KEL_CALL GetDefaultOptions(HostDict**) override { return kResNotImplemented; }
    KelResult KEL_CALL ReaderOp9(std::int32_t, std::uint32_t*) override { return kResNotImplemented; }
    KelResult KEL_CALL ReaderOp10(std::int32_t, std::int32_t) override { return kResNotImplemented; }
    KelResult KEL_CALL ReaderOp11(std::uint32_t*) override { return kResNotImplemented; }
    KelResult KEL_CALL ReaderOp12(std::int32_t, char*, std::uint32_t*) override { return kResNotImplemented; }
    KelResult KEL_CALL ReaderOp13(std::int32_t) override { return kResNotImplemented; }
    KelResult KEL_CALL Import(IKelUnknown* receptor, const KelGuid* iid) override;
    KelResult KEL_CALL OpenFileStream(IKelUnknown*, HostStream**) override { return kResNotImplemented; }

protected:
    // The sound to deliver: its description, a new stream of its data (held
    // in `stream`) and its anchors.
    virtual KelResult openSound(SoundFormatRecord& description, KelRef<HostStream>& stream,
                                std::vector<SourceAnchor>& anchors) = 0;
};

}  // namespace hostkit
