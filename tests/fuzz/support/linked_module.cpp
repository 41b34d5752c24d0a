/*
 * Starts a statically linked module inside one host by calling its entry points directly. The
 * constructor copies the class table, makes one class object per class entry, then registers each
 * class that offers IKelRegister. Each object pairs a block from the host's allocator with a
 * ClassBook from the global heap. The destructor tears both down before the host goes, since the
 * blocks belong to the host's allocator.
 */
#include "linked_module.h"

#include <new>

#include "hostkit/core/live_objects.h"
#include "kel/ids.h"
#include "kel/module_interfaces.h"
#ifdef QRB_FUZZ_WITH_CODECS
#include "hostkit/codec/codec_hooks.h"
#endif

namespace qrbfuzz {

// Holds what the six-word header has no room for. It does not come from the host's allocator, so
// allReleased need not allow for it.
struct ClassBook {
    KelGuid classId;
    std::uint32_t refs;
    KelClassDestroyFn destroy;
};

KelResult LinkedClassObject::QueryInterface(const KelGuid* iid, void** out) {
    if (out == nullptr) return kResBadParameter;
    *out = nullptr;
    return DllGetInterface(this, &book_->classId, iid, out);
}

std::unique_ptr<hostkit::CodecHooks> CodecsIfBuilt() {
#ifdef QRB_FUZZ_WITH_CODECS
    return hostkit::MakeCodecHooks();
#else
    return nullptr;
#endif
}

std::uint32_t LinkedClassObject::AddRef() { return ++book_->refs; }
// Reaching zero frees nothing: the count only tells allReleased whether a reference is left.
std::uint32_t LinkedClassObject::Release() { return --book_->refs; }

LinkedModule::LinkedModule(std::unique_ptr<hostkit::CodecHooks> codecs) : host_(std::make_unique<hostkit::Host>()) {
    if (codecs) host_->setCodecs(std::move(codecs));
    KelClassInfoEntry* table = nullptr;
    if (DllGetClassInfo(host_->allocator(), &table) != kResOk) return;
    std::vector<KelClassInfoEntry> entries;
    for (const KelClassInfoEntry* e = table; !(GuidIsNull(e->classId) && GuidIsNull(e->interfaceId)); ++e)
        entries.push_back(*e);
    host_->allocator()->Free(table);
    for (const KelClassInfoEntry& entry : entries) {
        if (entry.entryKind != kEntryKindClass) continue;
        std::uint32_t size = 0;
        KelClassCreateFn create = nullptr;
        KelClassDestroyFn destroy = nullptr;
        if (DllGetClassForm(&entry.classId, &size, &create, &destroy) != kResOk) return;
        // A smaller block could not hold the header that placement new writes.
        if (size < sizeof(LinkedClassObject)) return;
        void* block = host_->allocator()->Alloc(size);
        if (block == nullptr) return;
        auto* object = new (block) LinkedClassObject(new ClassBook{entry.classId, 0, destroy}, host_->callback(),
                                                     host_->allocator());
        // Stored before create runs, so the destructor also frees an object whose create failed.
        objects_.push_back(object);
        if (create(object) != kResOk) return;
    }
    // A second pass, because get looks the class up among the objects made by the first.
    for (const KelClassInfoEntry& entry : entries) {
        if (entry.entryKind == kEntryKindClass || !GuidEqual(entry.interfaceId, IKelRegister::kIid)) continue;
        KelRef<IKelRegister> reg;
        if (get(entry.classId, reg) != kResOk) return;
        const KelResult r = reg->Register(host_->registrar(), nullptr);
        reg.reset();
        if (r != kResOk) return;
    }
    started_ = true;
}

LinkedModule::~LinkedModule() {
    for (LinkedClassObject* object : objects_) {
        ClassBook* book = object->book();
        book->destroy(object);
        object->~LinkedClassObject();
        host_->allocator()->Free(object);
        delete book;
    }
    objects_.clear();
    host_.reset();
}

IKelUnknown* LinkedModule::classObject(const KelGuid& classId) const {
    for (LinkedClassObject* object : objects_)
        if (GuidEqual(object->book()->classId, classId)) return object;
    return nullptr;
}

bool LinkedModule::allReleased() const {
    if (DllCanUnloadNow() != kResOk) return false;
    if (hostkit::LiveObjects::instance().strays() != 0) return false;
    if (host_->liveHandles() != 0) return false;
    for (LinkedClassObject* object : objects_)
        if (object->book()->refs != 0) return false;
    // Each class object is one block, so with three classes exactly three may be live.
    return host_->allocator()->liveBlocks() == objects_.size();
}

}  // namespace qrbfuzz
