// The host's toolbox for sound descriptions, dictionaries and sound streams.
#pragma once

#include <cstdint>

#include "kel/host_services.h"
#include "kel/sound_format.h"

// A format object is a host object holding one SoundFormatRecord; the module
// only makes, reads, writes, keeps and releases it.
using HostFormat = IKelUnknown;

// Descriptions travel as plain records, are wrapped into format objects by NewFormat or
// StoreFormat, and are read back with GetFormat. The stream openers take a source stream and
// return another stream through their last argument.
class SoundServices : public IKelUnknown {
public:
    static constexpr KelGuid kIid{0x4B454C20, 0x0002, 0x4E00, {0x9A, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02}};
    virtual KelResult KEL_CALL NewDictionary(HostDict** dict) = 0;
    virtual KelResult KEL_CALL NewFormat(const SoundFormatRecord* description, HostFormat** format) = 0;
    // Takes the same parameter types as NewFormat, so the compiler cannot notice when one is
    // called in place of the other.
    virtual KelResult KEL_CALL StoreFormat(const SoundFormatRecord* description, HostFormat** formatRef) = 0;
    virtual KelResult KEL_CALL GetFormat(HostFormat* format, SoundFormatRecord* description) = 0;
    // These three placeholders fill slots 7 to 9 and put CheckCompression at slot 10.
    KEL_SKIPPED_SLOT(1);
    KEL_SKIPPED_SLOT(2);
    KEL_SKIPPED_SLOT(3);
    virtual KelResult KEL_CALL CheckCompression(const KelGuid* compressionType, const KelGuid* sampleType,
                                                std::uint32_t arg3, std::uint32_t arg4, std::uint32_t* scratch) = 0;
    virtual KelResult KEL_CALL PrepareDescription(std::uint32_t arg1, std::uint32_t arg2, SoundFormatRecord* description,
                                                  KelGuid* compressionType) = 0;
    // input is const and output is a separate record, so the caller's description of the encoded
    // data is not overwritten by that of the decoded data.
    virtual KelResult KEL_CALL OpenDecodingStream(const KelGuid* compressionType, const SoundFormatRecord* input,
                                                  HostStream* dataStream, std::uint32_t arg4,
                                                  SoundFormatRecord* output, HostStream** stream) = 0;
    // Slots 13 to 15; without them OpenConversionStream would move down from slot 16.
    KEL_SKIPPED_SLOT(4);
    KEL_SKIPPED_SLOT(5);
    KEL_SKIPPED_SLOT(6);
    virtual KelResult KEL_CALL OpenConversionStream(const SoundFormatRecord* input, HostStream* sourceStream,
                                                    const KelGuid* sampleType, HostDict* options,
                                                    SoundFormatRecord* output, HostStream** stream) = 0;
    virtual KelResult KEL_CALL OpenDataStream(const SoundFormatRecord* description, HostStream* sourceStream,
                                              std::uint32_t arg3, std::uint32_t arg4, HostStream** stream) = 0;
};

// Constant arguments the module passes unchanged.
inline constexpr std::uint32_t kPrepareArg1 = 0;
// The first two parameters of PrepareDescription have the same type, so passing 3 and 0 instead of
// 0 and 3 would compile.
inline constexpr std::uint32_t kPrepareArg2 = 3;
inline constexpr std::uint32_t kDataStreamArg3 = 1;
inline constexpr std::uint32_t kDataStreamArg4 = 0;
