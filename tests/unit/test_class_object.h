// A hand-made class object for white-box tests of interface objects: the six
// header words the module reads (its allocator in word 3), then a count of
// the references the objects made from it hold.
#pragma once

#include <cstdint>

#include "kel/class_object.h"
#include "kel/module_interfaces.h"

namespace qrbtest {

class TestClassObject final : public IKelUnknown {
public:
    explicit TestClassObject(HostAllocator* allocator) : allocator_(allocator) {}
    KelResult KEL_CALL QueryInterface(const KelGuid*, void** out) override {
        *out = nullptr;
        return kResNoInterface;
    }
    std::uint32_t KEL_CALL AddRef() override { return ++refs; }
    std::uint32_t KEL_CALL Release() override { return --refs; }

    void* word1_ = nullptr;
    HostCallback* callback_ = nullptr;
    HostAllocator* allocator_;
    void* word4_ = nullptr;
    void* word5_ = nullptr;
    std::uint32_t refs = 0;
};

}  // namespace qrbtest
