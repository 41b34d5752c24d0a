// The host's decoder component for QRB data.
#pragma once

#include "host_services.h"

// Declares four pure virtual calls that follow IKelUnknown's in the function table, so their order
// and signatures must match the component behind them.
class DecoderComponent : public IKelUnknown {
public:
    virtual KelResult KEL_CALL DecoderOpen(HostStream* stream, const KelGuid* argumentId, void* context) = 0;
    virtual KelResult KEL_CALL DecoderDecode(void* arg1, void* arg2) = 0;
    virtual KelResult KEL_CALL DecoderClose(HostStream* stream, void* context) = 0;
    virtual KelResult KEL_CALL DecoderOp4() = 0;
};
