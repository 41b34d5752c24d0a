// Registration of the agent and the decompressor in the host's registry.
#include <cstdint>

#include "interface_object.h"
#include "kel/ids.h"
#include "kel/module_interfaces.h"
#include "object_factories.h"

namespace {

struct TextValue {
    const char* key;
    const char* value;
};

const TextValue kAgentTexts[] = {
    {"Name", "QRB Sound"},       {"Format", kKelCfFormat_QRB}, {"FileCreator", "vRkt"},
    {"FileTypes", "QrbT"},       {"MacScrapTypes", "QrbT"},    {"FileExts", "*.qrb"},
};

const KelGuid kReaderReceptors[] = {IKelReceptorSoundStream::kIid, IKelReceptorSoundBuffer::kIid};
const KelGuid kStreamReaderReceptors[] = {IKelReceptorSoundStream::kIid, IKelReceptorSoundBuffer::kIid,
                                          IKelReceptorAnchor::kIid};
const KelGuid kWriterReceptors[] = {IKelReceptorSoundStream::kIid};

constexpr char kUnderstoodReceptors[] = "UnderstoodReceptors";
constexpr char kProvidedReceptors[] = "ProvidedReceptors";
constexpr char kCompressorFormat[] = "CompressorFormat";
constexpr char kCompressorName[] = "CompressorName";
constexpr char kQrbCompressorName[] = "QRB";

// Registry entries handed out by OpenEntry are not released.
KelResult PutReceptorList(HostRegistrar* registrar, void* context, const KelGuid& iid, const char* key,
                          const KelGuid* list, std::uint32_t bytes) {
    HostDict* entry = nullptr;
    // The entry is addressed by class and interface together, so each interface of the agent has
    // its own receptor list.
    KelResult r = registrar->OpenEntry(context, &kAgentClassId, &iid, &entry);
    if (r != kResOk) return r;
    return entry->Put(kDictTypeGuidList, list, bytes, key);
}

// Register writes the agent's entries in a fixed order: the texts under IKelAgent, then the
// receptor lists of the reader, the stream reader and the writer, and last the file enumerator's
// entry. The first call that does not return kResOk ends it with that code, and values put before
// then are not taken back here.
class QRBAgent_IKelRegister : public QrbInterfaceObject<QRBAgent_IKelRegister, IKelRegister> {
public:
    KelResult KEL_CALL Register(HostRegistrar* registrar, void* context) override {
        HostDict* entry = nullptr;
        KelResult r = registrar->OpenEntry(context, &kAgentClassId, &IKelAgent::kIid, &entry);
        if (r != kResOk) return r;
        for (const TextValue& text : kAgentTexts) {
            // Put takes the value before the key, the reverse of the row's order. Text goes in
            // with size 0, while the receptor lists give their size in bytes.
            r = entry->Put(kDictTypeText, text.value, 0, text.key);
            if (r != kResOk) return r;
        }
        // sizeof must be taken here, where the array type is known: PutReceptorList sees only a
        // pointer, and the lists have no end marker.
        r = PutReceptorList(registrar, context, IKelReader::kIid, kUnderstoodReceptors, kReaderReceptors,
                            sizeof(kReaderReceptors));
        if (r != kResOk) return r;
        r = PutReceptorList(registrar, context, IKelStreamReader::kIid, kUnderstoodReceptors, kStreamReaderReceptors,
                            sizeof(kStreamReaderReceptors));
        if (r != kResOk) return r;
        r = PutReceptorList(registrar, context, IKelWriter::kIid, kProvidedReceptors, kWriterReceptors,
                            sizeof(kWriterReceptors));
        if (r != kResOk) return r;
        // No value is put into this entry; opening it is the whole step, and its result becomes
        // Register's.
        HostDict* enumEntry = nullptr;
        return registrar->OpenEntry(context, &kFileEnumClassId, &IKelPlSupportFileEnumerator::kIid, &enumEntry);
    }
};

class CQRBdcmp_IKelRegister : public QrbInterfaceObject<CQRBdcmp_IKelRegister, IKelRegister> {
public:
    KelResult KEL_CALL Register(HostRegistrar* registrar, void* context) override {
        HostDict* entry = nullptr;
        KelResult r = registrar->OpenEntry(context, &kDecompressorClassId, &IKelSoundDecompress::kIid, &entry);
        if (r != kResOk) return r;
        // Stores the agent's class ID as the value, so the decompressor's entry points to the
        // agent.
        r = entry->Put(kDictTypeGuid, &kAgentClassId, kDictGuidSize, kCompressorFormat);
        if (r != kResOk) return r;
        return entry->Put(kDictTypeText, kQrbCompressorName, 0, kCompressorName);
    }
};

// The agent's main interface has no operations of its own.
class QRBAgent_IKelAgent : public QrbInterfaceObject<QRBAgent_IKelAgent, IKelAgent> {};

}  // namespace

// The factories stand outside the unnamed namespace so that the class table can link to them while
// the classes stay local. Create hands the caller an object holding one reference, or null with an
// error code.
KelResult KEL_CALL CreateAgentRegister(IKelUnknown* classObject, void** out) {
    return QRBAgent_IKelRegister::Create(classObject, out);
}

KelResult KEL_CALL CreateDcmpRegister(IKelUnknown* classObject, void** out) {
    return CQRBdcmp_IKelRegister::Create(classObject, out);
}

KelResult KEL_CALL CreateAgentAgent(IKelUnknown* classObject, void** out) {
    return QRBAgent_IKelAgent::Create(classObject, out);
}
