// The agent's anchor receptor: collects the anchors a source delivers into an
// anchor list keyed "1", "2", ... and hands that list to the attached
// sound-stream receptor.
#include <cstdio>
#include <tuple>
#include <utility>

#include "component/host_access.h"
#include "component/interface_object.h"
#include "component/object_factories.h"
#include "export/agent_receptor.h"
#include "kel/module_interfaces.h"
#include "kel/ref.h"

namespace {

// Room for the decimal text of any unsigned long and its NUL.
constexpr std::size_t kAnchorKeyBytes = 20;

class QRBAgent_IKelReceptorAnchor : public QrbInterfaceObject<QRBAgent_IKelReceptorAnchor, IKelReceptorAnchor> {
public:
    auto referenceFields() { return std::tie(anchorList_, attachedReceptor_); }

    KelResult KEL_CALL AttachReceptor(IKelUnknown* receptor) override {
        attachedReceptor_.share(receptor);
        return kResOk;
    }

    KelResult KEL_CALL ReceptorOp4(void*) override { return kResOk; }

    KelResult KEL_CALL BeginAnchors(std::uint32_t*, std::uint32_t*) override {
        // Only the agent's own sound-stream receptor takes the list: another
        // object attached here has no such operation to call.
        IQrbReceptorSoundStream* receptor = nullptr;
        if (attachedReceptor_ != nullptr) {
            receptor = AsAgentSoundStreamReceptor(attachedReceptor_.get());
            if (receptor == nullptr) return kResBadParameter;
        }
        KelRef<SoundServices> services;
        KelResult r = NewSoundServices(classObject(), services);
        if (r != kResOk) return r;
        KelRef<HostDict> list;
        r = services->NewDictionary(list.put());
        if (r != kResOk) return r;
        if (receptor != nullptr) {
            r = receptor->SetAnchorList(list.get());
            if (r != kResOk) return r;
        }
        anchorList_ = std::move(list);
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
    KelRef<HostDict> anchorList_;
    KelRef<IKelUnknown> attachedReceptor_;
};

}  // namespace

KelResult KEL_CALL CreateAgentReceptorAnchor(IKelUnknown* classObject, void** out) {
    return QRBAgent_IKelReceptorAnchor::Create(classObject, out);
}
