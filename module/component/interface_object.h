// Interface objects: allocated from the class object's HostAllocator,
// reference-counted, and counted module-wide while alive.
#pragma once

#include <cstdint>
#include <new>
#include <tuple>

#include "kel/class_object.h"
#include "kel/host_services.h"

// Interface objects made and not yet destroyed, over all classes.
std::uint32_t& LiveObjectCount();

// Alloc, consulting the runtime's new handler while the allocator gives null.
void* AllocateObjectStorage(HostAllocator* allocator, std::uint32_t size);

// Common part of every interface object: its table of operations (from the
// interface), the class object it belongs to and its reference count.
// Derived supplies its own fields (zero at birth) and, when its creation can
// fail, a Construct() that returns a result code.
template <class Derived, class Iface>
class QrbInterfaceObject : public Iface {
public:
    KelResult KEL_CALL QueryInterface(const KelGuid* iid, void** out) override {
        return classObject_->QueryInterface(iid, out);
    }

    std::uint32_t KEL_CALL AddRef() override {
        classObject_->AddRef();
        return ++refCount_;
    }

    std::uint32_t KEL_CALL Release() override {
        IKelUnknown* owner = classObject_;
        const std::uint32_t count = --refCount_;
        if (count == 0) {
            HostAllocator* allocator = ClassAllocator(owner);
            Derived* self = static_cast<Derived*>(this);
            // Reference fields are released in field order, then the rest goes.
            std::apply([](auto&... ref) { (ref.reset(), ...); }, self->referenceFields());
            self->~Derived();
            allocator->Free(self);
            --LiveObjectCount();
            owner->Release();
        }
        owner->Release();
        return count;
    }

    // The interface create callback of the class table.
    static KelResult KEL_CALL Create(IKelUnknown* classObject, void** out) {
        void* storage = AllocateObjectStorage(ClassAllocator(classObject), sizeof(Derived));
        if (storage == nullptr) {
            *out = nullptr;
            return kResOutOfMemory;
        }
        Derived* object = new (storage) Derived();
        object->classObject_ = classObject;
        object->refCount_ = 1;
        classObject->AddRef();
        classObject->AddRef();
        ++LiveObjectCount();
        const KelResult constructed = object->Construct();
        if (constructed != kResOk) {
            object->Release();
            *out = nullptr;
            return constructed;
        }
        *out = static_cast<Iface*>(object);
        return kResOk;
    }

protected:
    QrbInterfaceObject() = default;
    ~QrbInterfaceObject() = default;

    // Creation step after the fields are zero; most objects cannot fail here.
    KelResult Construct() { return kResOk; }

    // The object's KelRef fields in field order (std::tie); none by default.
    std::tuple<> referenceFields() { return {}; }

    IKelUnknown* classObject() const { return classObject_; }
    HostCallback* callback() const { return ClassCallback(classObject_); }

private:
    IKelUnknown* classObject_ = nullptr;
    std::uint32_t refCount_ = 0;
};
