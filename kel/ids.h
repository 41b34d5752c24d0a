// The identifiers the module uses, one constant per role, one value everywhere.
#pragma once

#include "kel/guid.h"

// Our three classes. The agent class ID is also the sample type of QRB data
// and the value of "CompressorFormat"; the decompressor class ID is also the
// compression type of QRB data.
inline constexpr KelGuid kAgentClassId{0x9B1E0A01, 0x51A2, 0x4C0B, {0x8A, 0x51, 0x52, 0x42, 0x00, 0x00, 0x00, 0x01}};
inline constexpr KelGuid kDecompressorClassId{0x9B1E0A02, 0x51A2, 0x4C0B, {0x8A, 0x51, 0x52, 0x42, 0x00, 0x00, 0x00, 0x02}};
inline constexpr KelGuid kFileEnumClassId{0x9B1E0A03, 0x51A2, 0x4C0B, {0x8A, 0x51, 0x52, 0x42, 0x00, 0x00, 0x00, 0x03}};

// Interfaces of the module's interface objects.

// Host classes and interfaces the module creates or queries.
inline constexpr KelGuid kSoundServicesClassId{0x4B454C20, 0x0001, 0x4E00, {0x9A, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}};
inline constexpr KelGuid kFileServicesClassId{0x4B454C20, 0x0003, 0x4E00, {0x9A, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03}};

// The host's decoder component for QRB data; its class ID is also the
// codec class ID stored in QRB headers and the one support file.
inline constexpr KelGuid kDecoderClassId{0x4B454C30, 0x0001, 0x4E00, {0x9A, 0x30, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}};
inline constexpr KelGuid kDecoderArgumentId{0x4B454C30, 0x0003, 0x4E00, {0x9A, 0x30, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03}};

// The compressor the writer offers the host's conversion.
inline constexpr KelGuid kCompressorId{0x4B454C30, 0x0004, 0x4E00, {0x9A, 0x30, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04}};

// The class-factory interface ID of the Windows component object model,
// 00000001-0000-0000-C000-000000000046, written into class-info entries.
inline constexpr KelGuid kIidIClassFactory{0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// The format name under which the host registers the QRB format code.
inline constexpr char kKelCfFormat_QRB[] = "kKelCfFormat_QRB";
