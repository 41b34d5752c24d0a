// The agent's sound-stream receptor: the export's source delivers the sound
// into it. It only collects the description (as a format object), the data
// stream and the anchor list; the writer takes them with GetReceived.
#include <atomic>
#include <cstring>
#include <tuple>
#include <utility>

#include "component/host_access.h"
#include "component/interface_object.h"
#include "component/object_factories.h"
#include "export/agent_receptor.h"
#include "export/own_results.h"
#include "kel/module_interfaces.h"
#include "kel/ref.h"

namespace {

// The table of operations that the agent's sound-stream receptors carry,
// noted by each one made: an object whose first word is another table is
// not one of them.
std::atomic<const void*> gReceptorTable{nullptr};

const void* TableOf(const IKelUnknown* object) {
    const void* table = nullptr;
    std::memcpy(&table, static_cast<const void*>(object), sizeof(table));
    return table;
}

// The first element of a GUID list that is the null GUID becomes element 0,
// the receptor's choice: no special sample type, no compression.
void ChooseNullGuid(std::int32_t count, KelGuid* list) {
    if (count <= 0 || list == nullptr) return;
    for (std::int32_t i = 0; i < count; ++i) {
        if (GuidIsNull(list[i])) {
            list[0] = list[i];
            return;
        }
    }
}

class QRBAgent_IKelReceptorSoundStream final
    : public QrbInterfaceObject<QRBAgent_IKelReceptorSoundStream, IQrbReceptorSoundStream> {
public:
    QRBAgent_IKelReceptorSoundStream() {
        gReceptorTable.store(TableOf(static_cast<IKelUnknown*>(this)), std::memory_order_relaxed);
    }
    auto referenceFields() { return std::tie(stream_, format_, anchorList_); }

    KelResult KEL_CALL AttachReceptor(IKelUnknown*) override { return OwnResultOf(OwnResult::ReceptorAttach); }
    KelResult KEL_CALL ReceptorOp4(void*) override { return kResOk; }

    KelResult KEL_CALL NegotiateFormat(std::int32_t, std::int32_t*, std::uint32_t, std::int32_t, std::int32_t*,
                                       std::int32_t sampleTypeCount, KelGuid* sampleTypes,
                                       std::int32_t compressionTypeCount, KelGuid* compressionTypes) override {
        ChooseNullGuid(sampleTypeCount, sampleTypes);
        ChooseNullGuid(compressionTypeCount, compressionTypes);
        return kResOk;
    }

    KelResult KEL_CALL SetFormat(const SoundFormatRecord* description) override {
        if (description == nullptr) return kResBadParameter;
        KelRef<SoundServices> services;
        KelResult r = NewSoundServices(classObject(), services);
        if (r != kResOk) return r;
        KelRef<HostFormat> format;
        r = services->NewFormat(description, format.put());
        if (r != kResOk) return r;
        format_ = std::move(format);
        return kResOk;
    }

    KelResult KEL_CALL SetStream(HostStream* stream) override {
        stream_.share(stream);
        return kResOk;
    }

    KelResult KEL_CALL SetAnchorList(HostDict* list) override {
        anchorList_.share(list);
        return OwnResultOf(OwnResult::ReceptorSetAnchorList);
    }

    KelResult KEL_CALL GetReceived(HostStream** stream, HostFormat** format, HostDict** anchors) override {
        HandOut(stream, stream_);
        HandOut(format, format_);
        HandOut(anchors, anchorList_);
        return OwnResultOf(OwnResult::ReceptorGetReceived);
    }

private:
    // Stores a field into a place with a new reference for the caller.
    template <class T>
    static void HandOut(T** place, const KelRef<T>& field) {
        if (place == nullptr) return;
        if (field) field->AddRef();
        *place = field.get();
    }

    KelRef<HostStream> stream_;
    KelRef<HostFormat> format_;
    KelRef<HostDict> anchorList_;
};

}  // namespace

IQrbReceptorSoundStream* AsAgentSoundStreamReceptor(IKelUnknown* object) {
    const void* table = gReceptorTable.load(std::memory_order_relaxed);
    if (object == nullptr || table == nullptr || TableOf(object) != table) return nullptr;
    return static_cast<IQrbReceptorSoundStream*>(object);
}

KelResult KEL_CALL CreateAgentReceptorSoundStream(IKelUnknown* classObject, void** out) {
    return QRBAgent_IKelReceptorSoundStream::Create(classObject, out);
}
