// The host kit's implementations of the host services the module calls.
#pragma once

#include <map>
#include <vector>

#include "host.h"
#include "kel/decoder.h"
#include "kel/ref.h"
#include "sized_stream.h"
#include "stream_base.h"

namespace hostkit {

// Holds its Host by plain reference, which doesn't keep the Host alive: no call that uses host_
// may come after the Host has ended, even while someone still holds a reference to this object.
// The service classes below follow the same rule.
class HostKitCallback : public HostObject<HostCallback> {
public:
    explicit HostKitCallback(Host& host) : HostObject("HostCallback"), host_(host) {}
    // Replaces HostObject's version, so answers() and queryOther() count only if this one calls
    // the base. AsHostObject needs kHostSelfIid answered to recognise the object.
    KelResult KEL_CALL QueryInterface(const KelGuid* iid, void** out) override;
    KelResult KEL_CALL CreateInstance(const KelGuid* classId, const KelGuid* iid, void** out) override;

private:
    Host& host_;
};

// Doesn't override answers(), so the inherited QueryInterface hands out the object for the null ID
// and kHostSelfIid and returns kResNoInterface for other IDs. The same goes for the service
// classes after it.
class HostKitRegistrar : public HostObject<HostRegistrar> {
public:
    explicit HostKitRegistrar(Host& host) : HostObject("HostRegistrar"), host_(host) {}
    KelResult KEL_CALL OpenEntry(void* context, const KelGuid* classId, const KelGuid* iid, HostDict** dict) override;
    void* lastContext() const { return lastContext_; }

private:
    Host& host_;
    void* lastContext_ = nullptr;
};

class HostKitMemory : public HostObject<HostMemory> {
public:
    explicit HostKitMemory(Host& host) : HostObject("HostMemory"), host_(host) {}
    ~HostKitMemory() override;
    KelHandle KEL_CALL NewHandle(std::uint32_t size) override;
    void KEL_CALL FreeHandle(KelHandle handle) override;
    void* KEL_CALL Lock(KelHandle handle) override;
    void KEL_CALL Unlock(KelHandle handle) override;

private:
    // A pointer into bytes stays good only until the vector is resized, so the size must not
    // change while a block is locked.
    struct Block {
        std::vector<std::uint8_t> bytes;
        int locks = 0;
    };
    Host& host_;
    // The map holds raw pointers and won't free a Block itself: whoever erases an entry must also
    // delete its Block.
    std::map<KelHandle, Block*> blocks_;
};

class HostKitSupportFiles : public HostObject<HostSupportFiles> {
public:
    explicit HostKitSupportFiles(Host& host) : HostObject("HostSupportFiles"), host_(host) {}
    // SupportFileEntry gives the layout behind the untyped entry: a 4-byte size and 256 bytes of
    // path, so the caller must provide all 260 bytes.
    KelResult KEL_CALL GetSupportFile(const KelGuid* classId, void* entry) override;

private:
    Host& host_;
};

class HostKitFileAccess : public HostObject<FileAccess> {
public:
    explicit HostKitFileAccess(Host& host) : HostObject("FileAccess"), host_(host) {}
    KelResult KEL_CALL NewReadStream(IKelUnknown* file, KelOpenSpec* openSpec, HostStream** stream) override;
    KelResult KEL_CALL NewWriteStream(IKelUnknown* file, HostStream** stream) override;

private:
    Host& host_;
};

class HostKitFormatLookup : public HostObject<FormatLookup> {
public:
    explicit HostKitFormatLookup(Host& host) : HostObject("FormatLookup"), host_(host) {}
    // Registry::formatCode, of the same 16-bit width, uses 0 for an unregistered name, so 0 can't
    // stand for a real format there.
    KelResult KEL_CALL LookupFormat(const char* name, std::uint16_t* code) override;

private:
    Host& host_;
};

class HostKitSoundServices : public HostObject<SoundServices> {
public:
    explicit HostKitSoundServices(Host& host) : HostObject("SoundServices"), host_(host) {}
    KelResult KEL_CALL NewDictionary(HostDict** dict) override;
    KelResult KEL_CALL NewFormat(const SoundFormatRecord* description, HostFormat** format) override;
    KelResult KEL_CALL StoreFormat(const SoundFormatRecord* description, HostFormat** formatRef) override;
    KelResult KEL_CALL GetFormat(HostFormat* format, SoundFormatRecord* description) override;
    KelResult KEL_CALL CheckCompression(const KelGuid* compressionType, const KelGuid* sampleType, std::uint32_t,
                                        std::uint32_t, std::uint32_t* scratch) override;
    KelResult KEL_CALL PrepareDescription(std::uint32_t, std::uint32_t, SoundFormatRecord* description,
                                          KelGuid* compressionType) override;
    // CodecHooks has a counterpart for this and for OpenConversionStream, but Host::codecs() is
    // null until hooks are set, so it must be tested before use.
    KelResult KEL_CALL OpenDecodingStream(const KelGuid* compressionType, const SoundFormatRecord* input,
                                          HostStream* dataStream, std::uint32_t, SoundFormatRecord* output,
                                          HostStream** stream) override;
    KelResult KEL_CALL OpenConversionStream(const SoundFormatRecord* input, HostStream* sourceStream,
                                            const KelGuid* sampleType, HostDict* options, SoundFormatRecord* output,
                                            HostStream** stream) override;
    KelResult KEL_CALL OpenDataStream(const SoundFormatRecord* description, HostStream* sourceStream, std::uint32_t,
                                      std::uint32_t, HostStream** stream) override;

private:
    Host& host_;
};

}  // namespace hostkit
