#include "host.h"

#include <cstring>

#include "faults.h"
#include "file_stream.h"
#include "host_services_impl.h"
#include "kel/ids.h"
#include "kel/module_interfaces.h"

namespace hostkit {

namespace {
constexpr char kFormatKey[] = "Format";
constexpr char kCompressorFormatKey[] = "CompressorFormat";
}  // namespace

Registry::~Registry() {
    for (Item& item : items_) item.dict->Release();
}

// Finds the entry by class and interface together, so one class may have several. Without create,
// a miss gives null; with it, a new Dict is appended. The pointer carries no reference for the
// caller.
Dict* Registry::entry(const KelGuid& classId, const KelGuid& iid, bool create) {
    for (Item& item : items_)
        if (GuidEqual(item.classId, classId) && GuidEqual(item.iid, iid)) return item.dict;
    if (!create) return nullptr;
    Dict* dict = new Dict();
    LiveObjects::instance().pin(dict);
    items_.push_back({classId, iid, dict});
    return dict;
}

std::uint16_t Registry::formatCode(const std::string& name) const {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        std::string format;
        // A code is the entry's position plus one, which keeps 0 free for "not found": the entry
        // at index 2 gives 3. Entries without a format still take up a position, and entry()
        // appends, so later registrations do not shift a code.
        if (items_[i].dict->getText(kFormatKey, format) && format == name) return static_cast<std::uint16_t>(i + 1);
    }
    return 0;
}

bool Registry::compressorFor(const KelGuid& sampleType, KelGuid& decompressorClass) const {
    for (const Item& item : items_) {
        KelGuid format;
        // Other interfaces of a class may carry the same key, so the interface is checked first.
        // The first match wins, and decompressorClass is left untouched when there is none.
        if (GuidEqual(item.iid, IKelSoundDecompress::kIid) && item.dict->getGuid(kCompressorFormatKey, format) &&
            GuidEqual(format, sampleType)) {
            decompressorClass = item.classId;
            return true;
        }
    }
    return false;
}

Host::Host()
    : allocator_(KelRef<CountingAllocator>::Adopt(new CountingAllocator())),
      callback_(KelRef<HostCallback>::Adopt(new HostKitCallback(*this))),
      registrar_(KelRef<HostRegistrar>::Adopt(new HostKitRegistrar(*this))) {
    LiveObjects::instance().pin(allocator_.get());
    LiveObjects::instance().pin(callback_.get());
    LiveObjects::instance().pin(registrar_.get());
}

// The members go in the reverse of their order: registrar, callback, allocator.
Host::~Host() = default;

void Host::setComponentFile(const KelGuid& classId, const std::string& path) {
    // A second path for the same class replaces the first, so componentFile never has two to
    // choose from.
    for (auto& file : componentFiles_) {
        if (GuidEqual(file.first, classId)) {
            file.second = path;
            return;
        }
    }
    componentFiles_.emplace_back(classId, path);
}

bool Host::componentFile(const KelGuid& classId, std::string& path) const {
    for (const auto& file : componentFiles_) {
        if (GuidEqual(file.first, classId)) {
            path = file.second;
            return true;
        }
    }
    return false;
}

KelResult HostKitCallback::QueryInterface(const KelGuid* iid, void** out) {
    if (FaultHit("HostCallback::QueryInterface")) {
        if (out != nullptr) *out = nullptr;
        return FaultCode();
    }
    // Each query for these two interfaces makes a new object for the caller. Anything else, null
    // arguments included, is left to HostObject.
    if (iid != nullptr && out != nullptr) {
        if (GuidEqual(*iid, HostMemory::kIid)) {
            *out = static_cast<HostMemory*>(new HostKitMemory(host_));
            return kResOk;
        }
        if (GuidEqual(*iid, HostSupportFiles::kIid)) {
            *out = static_cast<HostSupportFiles*>(new HostKitSupportFiles(host_));
            return kResOk;
        }
    }
    return HostObject::QueryInterface(iid, out);
}

KelResult HostKitCallback::CreateInstance(const KelGuid* classId, const KelGuid* iid, void** out) {
    // Checked ahead of the checkpoint, so a call with bad arguments is not counted towards an
    // armed failure.
    if (out == nullptr || classId == nullptr || iid == nullptr) return kResBadParameter;
    *out = nullptr;
    if (FaultHit("HostCallback::CreateInstance")) return FaultCode();
    // The class is matched first, then the interface: a known class with a foreign interface gives
    // kResNoInterface, an unknown class kResNoClass.
    if (GuidEqual(*classId, kSoundServicesClassId)) {
        if (!GuidEqual(*iid, SoundServices::kIid)) return kResNoInterface;
        *out = static_cast<SoundServices*>(new HostKitSoundServices(host_));
        return kResOk;
    }
    if (GuidEqual(*classId, kFileServicesClassId)) {
        if (GuidEqual(*iid, FileAccess::kIid)) {
            *out = static_cast<FileAccess*>(new HostKitFileAccess(host_));
            return kResOk;
        }
        if (GuidEqual(*iid, FormatLookup::kIid)) {
            *out = static_cast<FormatLookup*>(new HostKitFormatLookup(host_));
            return kResOk;
        }
        return kResNoInterface;
    }
    if (GuidEqual(*classId, kDecoderClassId)) {
        // Without codecs the host answers as though the decoder class did not exist.
        if (host_.codecs() == nullptr) return kResNoClass;
        return host_.codecs()->createDecoder(host_, iid, out);
    }
    return kResNoClass;
}

KelResult HostKitRegistrar::OpenEntry(void* context, const KelGuid* classId, const KelGuid* iid, HostDict** dict) {
    if (dict == nullptr || classId == nullptr || iid == nullptr) return kResBadParameter;
    *dict = nullptr;
    if (FaultHit("HostRegistrar::OpenEntry")) return FaultCode();
    // Set after the checks, so a refused call leaves the context of the one before.
    lastContext_ = context;
    // Handed out without a reference: the registry keeps the entry.
    *dict = host_.registry().entry(*classId, *iid, true);
    return kResOk;
}

HostKitMemory::~HostKitMemory() {
    // Handles outlive the HostMemory object that made them only by mistake;
    // they stay counted as live so a test reports them.
}

KelHandle HostKitMemory::NewHandle(std::uint32_t size) {
    if (FaultHit("HostMemory::NewHandle")) return nullptr;
    // Size 0 and sizes over the limit give null, just as an injected failure does.
    if (size > host_.handleLimit() || size == 0) return nullptr;
    Block* block = new Block();
    // The bytes start as zeros. The handle is the Block's own address, which the other methods
    // cast back.
    block->bytes.resize(size);
    LiveObjects::instance().add(block, "memory handle");
    host_.noteHandle(+1);
    return block;
}

void HostKitMemory::FreeHandle(KelHandle handle) {
    // The answer is ignored because a void call cannot report failure; the checkpoint still counts
    // and records it.
    Faults::instance().check("HostMemory::FreeHandle");
    if (handle == nullptr) return;
    Block* block = static_cast<Block*>(handle);
    LiveObjects::instance().remove(block);
    host_.noteHandle(-1);
    delete block;
}

void* HostKitMemory::Lock(KelHandle handle) {
    if (FaultHit("HostMemory::Lock") || handle == nullptr) return nullptr;
    Block* block = static_cast<Block*>(handle);
    // Locks nest: each adds one and returns the same address.
    ++block->locks;
    return block->bytes.data();
}

void HostKitMemory::Unlock(KelHandle handle) {
    Faults::instance().check("HostMemory::Unlock");
    if (handle == nullptr) return;
    Block* block = static_cast<Block*>(handle);
    // A surplus Unlock leaves the count at 0.
    if (block->locks > 0) --block->locks;
}

KelResult HostKitSupportFiles::GetSupportFile(const KelGuid* classId, void* entry) {
    if (FaultHit("HostSupportFiles::GetSupportFile")) return FaultCode();
    if (classId == nullptr || entry == nullptr) return kResBadParameter;
    std::string path;
    if (!host_.componentFile(*classId, path)) return kResHostNotFound;
    SupportFileEntry record{};
    // Equality is refused too, as the closing null needs a place: an array of N holds a path of at
    // most N - 1 characters.
    if (path.size() >= sizeof(record.path)) return kResHostTooLarge;
    record.size = static_cast<std::uint32_t>(sizeof(record));
    std::memcpy(record.path, path.c_str(), path.size() + 1);
    // Written in one piece after the checks have passed, so a failure leaves the caller's memory
    // untouched. It must have room for a whole SupportFileEntry, since no size is passed in.
    std::memcpy(entry, &record, sizeof(record));
    return kResOk;
}

void FileRef::noteReadStream(HostStream* stream) { lastReadStream_.share(stream); }

KelResult HostKitFileAccess::NewReadStream(IKelUnknown* file, KelOpenSpec* openSpec, HostStream** stream) {
    if (stream == nullptr) return kResBadParameter;
    *stream = nullptr;
    if (FaultHit("FileAccess::NewReadStream")) return FaultCode();
    FileRef* ref = AsHostObject<FileRef>(file);
    if (ref == nullptr || openSpec == nullptr) return kResBadParameter;
    const std::uint16_t qrb = host_.registry().formatCode(kKelCfFormat_QRB);
    if (qrb == 0 || openSpec->formatCode != qrb) return kResHostBadFormat;
    auto opened = KelRef<FileStream>::Adopt(new FileStream(ref->path(), FileStream::Mode::Read));
    if (ref->opensReadStreams()) {
        const KelResult r = opened->Open(kOpenRead, 0);
        if (r != kResOk) return r;
    }
    ref->noteReadStream(opened.get());
    opened.handOut(stream);
    return kResOk;
}

KelResult HostKitFileAccess::NewWriteStream(IKelUnknown* file, HostStream** stream) {
    if (stream == nullptr) return kResBadParameter;
    *stream = nullptr;
    if (FaultHit("FileAccess::NewWriteStream")) return FaultCode();
    FileRef* ref = AsHostObject<FileRef>(file);
    // Unlike a read stream, the new stream is returned without a call to Open here.
    if (ref == nullptr) return kResBadParameter;
    *stream = new FileStream(ref->path(), FileStream::Mode::Write, ref->writeErrorNote());
    return kResOk;
}

KelResult HostKitFormatLookup::LookupFormat(const char* name, std::uint16_t* code) {
    if (FaultHit("FormatLookup::LookupFormat")) return FaultCode();
    if (name == nullptr || code == nullptr) return kResBadParameter;
    const std::uint16_t found = host_.registry().formatCode(name);
    // On a miss *code keeps its old value, so callers must look at the result first.
    if (found == 0) return kResHostNotFound;
    *code = found;
    return kResOk;
}

}  // namespace hostkit
