// An in-process stand-in for the host kit's loader, for fuzz targets that
// link the module statically: it makes the module's class objects from its
// entry points as the host makes them, without loading a library, so that
// coverage instrumentation sees the module's code as part of the program.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "hostkit/core/host.h"
#include "kel/entry_points.h"
#include "kel/ref.h"

namespace qrbfuzz {

struct ClassBook;

// The six-word class-object header the module reads (word 0 the table,
// word 2 the callback, word 3 the allocator), then the instance data.
class LinkedClassObject final : public IKelUnknown {
public:
    LinkedClassObject(ClassBook* book, HostCallback* callback, HostAllocator* allocator)
        : book_(book), callback_(callback), allocator_(allocator) {}
    KelResult KEL_CALL QueryInterface(const KelGuid* iid, void** out) override;
    std::uint32_t KEL_CALL AddRef() override;
    std::uint32_t KEL_CALL Release() override;
    ClassBook* book() const { return book_; }

private:
    ClassBook* book_;
    HostCallback* callback_;
    HostAllocator* allocator_;
    void* word4_ = nullptr;
    void* word5_ = nullptr;
};
static_assert(sizeof(LinkedClassObject) == 6 * sizeof(void*), "class object header is six pointer-sized words");

// The host kit's codec adapters where they are built, else none.
std::unique_ptr<hostkit::CodecHooks> CodecsIfBuilt();

// One host with the statically linked module started and registered in it.
class LinkedModule {
public:
    explicit LinkedModule(std::unique_ptr<hostkit::CodecHooks> codecs = nullptr);
    ~LinkedModule();
    LinkedModule(const LinkedModule&) = delete;
    LinkedModule& operator=(const LinkedModule&) = delete;

    bool started() const { return started_; }
    hostkit::Host& host() { return *host_; }
    IKelUnknown* classObject(const KelGuid& classId) const;
    // The class object of classId asked for T by T's own interface ID.
    template <class T>
    KelResult get(const KelGuid& classId, KelRef<T>& out) const {
        out.reset();
        IKelUnknown* object = classObject(classId);
        if (object == nullptr) return kResNoClass;
        return out.queryFrom(object);
    }
    // True when nothing made since the start is alive: no interface object,
    // host object, handle or block beyond the class objects, and no
    // reference left on a class object.
    bool allReleased() const;

private:
    std::unique_ptr<hostkit::Host> host_;
    std::vector<LinkedClassObject*> objects_;
    bool started_ = false;
};

}  // namespace qrbfuzz
