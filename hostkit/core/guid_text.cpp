/*
 * Turns GUIDs into readable text: GuidName searches a small table for a known name and falls back
 * on GuidText, which formats the digits itself, so a caller gets a usable string for an unknown
 * GUID too.
 */
#include "guid_text.h"

#include <cstdio>

#include "kel/ids.h"
#include "kel/module_interfaces.h"

namespace hostkit {

namespace {

struct NamedGuid {
    const KelGuid* guid;
    const char* name;
};

// Holds addresses, not copies, so the GUIDs are read at lookup and not while the table is set up.
const NamedGuid kGuidNames[] = {
    {&kAgentClassId, "QRBAgent"},
    {&kDecompressorClassId, "CQRBdcmp"},
    {&kFileEnumClassId, "CQrbFileEnum"},
    {&IKelRegister::kIid, "IKelRegister"},
    {&IKelAgent::kIid, "IKelAgent"},
    {&IKelReader::kIid, "IKelReader"},
    {&IKelStreamReader::kIid, "IKelStreamReader"},
    {&IKelWriter::kIid, "IKelWriter"},
    {&IKelReceptorSoundStream::kIid, "IKelReceptorSoundStream"},
    {&IKelReceptorAnchor::kIid, "IKelReceptorAnchor"},
    {&IKelCompressionInfo::kIid, "IKelCompressionInfo"},
    {&IKelSoundDecompress::kIid, "IKelSoundDecompress"},
    {&IKelPlSupportFileEnumerator::kIid, "IKelPlSupportFileEnumerator"},
    {&IKelReceptorSoundBuffer::kIid, "IKelReceptorSoundBuffer"},
    {&kIidIClassFactory, "IClassFactory"},
    {&kDecoderClassId, "decoder component"},
    {&kCompressorId, "QRB compressor"},
};

}  // namespace

std::string GuidText(const KelGuid& g) {
    // The text takes 32 digits, 4 hyphens and the closing null, 37 characters in all.
    char text[40];
    std::snprintf(text, sizeof(text), "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", static_cast<unsigned>(g.data1),
                  g.data2, g.data3, g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6],
                  g.data4[7]);
    return text;
}

std::string GuidName(const KelGuid& guid) {
    // The first match wins, should two entries hold equal GUIDs.
    for (const NamedGuid& named : kGuidNames)
        if (GuidEqual(*named.guid, guid)) return named.name;
    return GuidText(guid);
}

}  // namespace hostkit
