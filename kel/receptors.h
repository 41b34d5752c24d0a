// Receptors: the interfaces through which a reader delivers a sound.
#pragma once

#include <cstdint>

#include "kel/host_services.h"
#include "kel/sound_format.h"

// Defines the receiving side of an import, where a reader pushes anchors or sound data into a
// receptor. The sound receptors share slots 3 to 6, ending with format negotiation and SetFormat,
// and part at slot 7: one takes a whole stream, the other lends buffers that are filled and
// committed. Changing a base class therefore shifts the slots of every interface derived from it.
class IKelReceptor : public IKelUnknown {
public:
    virtual KelResult KEL_CALL AttachReceptor(IKelUnknown* receptor) = 0;
    virtual KelResult KEL_CALL ReceptorOp4(void* arg) = 0;
};

class IKelReceptorAnchor : public IKelReceptor {
public:
    static constexpr KelGuid kIid{0x4B454C10, 0x0007, 0x4E00, {0x9A, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07}};
    virtual KelResult KEL_CALL BeginAnchors(std::uint32_t* arg1, std::uint32_t* arg2) = 0;
    virtual KelResult KEL_CALL PutAnchor(HostDict* anchor) = 0;
    virtual KelResult KEL_CALL EndAnchors() = 0;
};

class IKelReceptorSound : public IKelReceptor {
public:
    // Each count gives the length of the array that follows it. The arrays are not const, so a
    // receptor may change them in place.
    virtual KelResult KEL_CALL NegotiateFormat(std::int32_t rateCount, std::int32_t* rates, std::uint32_t arg3,
                                               std::int32_t sizeCount, std::int32_t* sizes,
                                               std::int32_t sampleTypeCount, KelGuid* sampleTypes,
                                               std::int32_t compressionTypeCount, KelGuid* compressionTypes) = 0;
    virtual KelResult KEL_CALL SetFormat(const SoundFormatRecord* description) = 0;
};

class IKelReceptorSoundStream : public IKelReceptorSound {
public:
    static constexpr KelGuid kIid{0x4B454C10, 0x0006, 0x4E00, {0x9A, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x06}};
    virtual KelResult KEL_CALL SetStream(HostStream* stream) = 0;
};

class IKelReceptorSoundBuffer : public IKelReceptorSound {
public:
    static constexpr KelGuid kIid{0x4B454C10, 0x000B, 0x4E00, {0x9A, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0B}};
    virtual KelResult KEL_CALL GetBuffer(std::uint32_t remaining, void** buffer, std::uint32_t* size) = 0;
    virtual KelResult KEL_CALL CommitBuffer(void* buffer, std::uint32_t filled) = 0;
};
