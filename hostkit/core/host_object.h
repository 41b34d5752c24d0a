// Base of every host object: a reference count, live-object tracking, and a
// QueryInterface that answers IKelUnknown, the object's interface and any
// extra interfaces the object names. The count is atomic: a host object
// that threads share (the host's callback) may be counted from each.
#pragma once

#include <atomic>
#include <cstdint>

#include "kel/unknown.h"
#include "live_objects.h"

namespace hostkit {

// Host-private interface ID through which the host kit recognises its own
// objects (format objects, file references) when the module hands them back.
inline constexpr KelGuid kHostSelfIid{0x484F5354, 0x0001, 0x4B49, {0x54, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}};

template <class Iface>
class HostObject : public Iface {
public:
    explicit HostObject(const char* kind) { LiveObjects::instance().add(this, kind); }
    HostObject(const HostObject&) = delete;
    HostObject& operator=(const HostObject&) = delete;
    virtual ~HostObject() { LiveObjects::instance().remove(this); }

    KelResult KEL_CALL QueryInterface(const KelGuid* iid, void** out) override {
        if (out == nullptr || iid == nullptr) return kResBadParameter;
        *out = nullptr;
        if (GuidIsNull(*iid) || GuidEqual(*iid, kHostSelfIid) || answers(*iid)) {
            this->AddRef();
            *out = static_cast<Iface*>(this);
            return kResOk;
        }
        return queryOther(*iid, out);
    }
    std::uint32_t KEL_CALL AddRef() override { return ++refs_; }
    std::uint32_t KEL_CALL Release() override {
        const std::uint32_t count = --refs_;
        if (count == 0) delete this;
        return count;
    }
    std::uint32_t refCount() const { return refs_; }

protected:
    // Interface IDs this object answers with itself.
    virtual bool answers(const KelGuid&) const { return false; }
    // Interfaces this object hands out as other objects.
    virtual KelResult queryOther(const KelGuid&, void**) { return kResNoInterface; }

private:
    std::atomic<std::uint32_t> refs_{1};
};

// Recognises a host kit object of type T that the module handed back.
template <class T>
T* AsHostObject(IKelUnknown* object) {
    if (object == nullptr) return nullptr;
    void* self = nullptr;
    if (object->QueryInterface(&kHostSelfIid, &self) != kResOk || self == nullptr) return nullptr;
    object->Release();
    return dynamic_cast<T*>(static_cast<IKelUnknown*>(self));
}

}  // namespace hostkit
