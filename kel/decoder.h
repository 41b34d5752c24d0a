// The host's decoder component for QRB data.
#pragma once

#include "kel/host_services.h"

// Calls go by position in the virtual table, after the operations of IKelUnknown, so the order and
// signatures of these four must stay as they are.
class DecoderComponent : public IKelUnknown {
public:
    static constexpr KelGuid kIid{0x4B454C30, 0x0002, 0x4E00, {0x9A, 0x30, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02}};
    virtual KelResult KEL_CALL DecoderOpen(HostStream* stream, const KelGuid* argumentId, void* context) = 0;
    virtual KelResult KEL_CALL DecoderDecode(void* arg1, void* arg2) = 0;
    virtual KelResult KEL_CALL DecoderClose(HostStream* stream, void* context) = 0;
    virtual KelResult KEL_CALL DecoderOp4() = 0;
};
