// The agent's anchor receptor: collects the anchors a source delivers into an
// anchor list keyed "1", "2", ... and hands that list to the attached
// sound-stream receptor.
#include <cstdio>

#include "../host/host_access.h"
#include "../host/host_ref.h"
#include "../host/interface_object.h"
#include "../host/module_interfaces.h"
#include "../host/object_factories.h"

namespace {

// Room for the decimal text of any unsigned long and its NUL.
constexpr std::size_t kAnchorKeyBytes = 20;

class QRBAgent_IKelReceptorAnchor : public QrbInterfaceObject<QRBAgent_IKelReceptorAnchor, IKelReceptorAnchor> {
public:
    ~QRBAgent_IKelReceptorAnchor() {
        ClearRef(anchorList_);
        ClearRef(attachedReceptor_);
    }

    KelResult KEL_CALL AttachReceptor(IKelUnknown* receptor) override {
        ReplaceRef(attachedReceptor_, receptor);
        return kResOk;
    }

    KelResult KEL_CALL ReceptorOp4(void*) override { return kResOk; }

    KelResult KEL_CALL BeginAnchors(std::uint32_t*, std::uint32_t*) override {
        // Only the agent's own sound-stream receptor takes the list: another
        // object attached here has no such operation to call.
        IQrbReceptorSoundStream* receptor = nullptr;
        if (attachedReceptor_ != nullptr) {
            receptor = AsAgentSoundStreamReceptor(attachedReceptor_);
            if (receptor == nullptr) return kResBadParameter;
        }
        HostRef<SoundServices> services;
        KelResult r = NewSoundServices(classObject(), services);
        if (r != kResOk) return r;
        HostRef<HostDict> list;
        r = services->NewDictionary(list.put());
        if (r != kResOk) return r;
        if (receptor != nullptr) {
            r = receptor->SetAnchorList(list.get());
            if (r != kResOk) return r;
        }
        ClearRef(anchorList_);
        anchorList_ = list.detach();
        return kResOk;
    }

    KelResult KEL_CALL PutAnchor(HostDict* anchor) override {
        if (anchor == nullptr) return kResBadParameter;
        if (anchorList_ == nullptr) return kResAnchorsNotBegun;
        std::uint32_t count = 0;
        const KelResult r = anchorList_->Count(&count);
        if (r != kResOk) return r;
        char key[kAnchorKeyBytes];
        std::snprintf(key, sizeof(key), "%lu", static_cast<unsigned long>(count) + 1ul);
        return anchorList_->Put(kDictTypeInterface, &anchor, kDictInterfaceSize, key);
    }

    KelResult KEL_CALL EndAnchors() override { return kResOk; }

private:
    HostDict* anchorList_ = nullptr;
    IKelUnknown* attachedReceptor_ = nullptr;
};

}  // namespace

KelResult KEL_CALL CreateAgentReceptorAnchor(IKelUnknown* classObject, void** out) {
    return QRBAgent_IKelReceptorAnchor::Create(classObject, out);
}
