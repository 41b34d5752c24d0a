// The host kit's host: allocator, callback, registry and the services behind
// them. One Host stands for one running host process.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "allocator.h"
#include "decode_notes.h"
#include "dict.h"
#include "kel/host_services.h"
#include "kel/ref.h"
#include "kel/registrar.h"
#include "kel/sound_services.h"

namespace hostkit {

class Host;

// What the codec adapters add to the core: decoding, conversion and the
// decoder component. The core works without them (those operations then
// return kResNotImplemented).
class CodecHooks {
public:
    virtual ~CodecHooks() = default;
    // Called once when the host takes the hooks (to name component files).
    virtual void attach(Host&) {}
    virtual KelResult openDecodingStream(Host& host, const KelGuid* compressionType, const SoundFormatRecord* input,
                                         HostStream* dataStream, SoundFormatRecord* output, HostStream** stream) = 0;
    virtual KelResult openConversionStream(Host& host, const SoundFormatRecord* input, HostStream* source,
                                           const KelGuid* sampleType, HostDict* options, SoundFormatRecord* output,
                                           HostStream** stream) = 0;
    virtual KelResult createDecoder(Host& host, const KelGuid* iid, void** out) = 0;
};

// The registry: one dictionary per (class ID, interface ID), kept for the
// life of the host.
class Registry {
public:
    ~Registry();
    Dict* entry(const KelGuid& classId, const KelGuid& iid, bool create);
    struct Item {
        KelGuid classId;
        KelGuid iid;
        Dict* dict;
    };
    const std::vector<Item>& items() const { return items_; }
    // The format code registered for a format name (an agent's "Format"), or 0.
    std::uint16_t formatCode(const std::string& name) const;
    // The class of the decompressor whose "CompressorFormat" is sampleType.
    bool compressorFor(const KelGuid& sampleType, KelGuid& decompressorClass) const;

private:
    std::vector<Item> items_;
};

class Host {
public:
    Host();
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    CountingAllocator* allocator() const { return allocator_.get(); }
    HostCallback* callback() const { return callback_.get(); }
    Registry& registry() { return registry_; }
    HostRegistrar* registrar() const { return registrar_.get(); }

    void setCodecs(std::unique_ptr<CodecHooks> codecs) {
        codecs_ = std::move(codecs);
        if (codecs_) codecs_->attach(*this);
    }
    CodecHooks* codecs() const { return codecs_.get(); }

    // What the host's decoders passed over in the data (junk they skipped,
    // a format change that stopped them), for the host's user to report.
    DecodeNotes& decodeNotes() { return decodeNotes_; }

    // Decoders side by side for the host's decoding stream (an import's decode
    // mode): above 1, data that may be decoded in parts is, where it holds at
    // least minPartedBytes of decoded sound. One pass by default.
    void setDecodeJobs(unsigned jobs, std::uint64_t minPartedBytes) {
        decodeJobs_ = jobs;
        minPartedBytes_ = minPartedBytes;
    }
    unsigned decodeJobs() const { return decodeJobs_; }
    std::uint64_t minPartedBytes() const { return minPartedBytes_; }

    // Files that hold the components the host knows, for HostSupportFiles.
    void setComponentFile(const KelGuid& classId, const std::string& path);
    bool componentFile(const KelGuid& classId, std::string& path) const;

    // Handle memory: sizes above this limit are refused (fault injection).
    void refuseHandlesAbove(std::uint32_t size) { handleLimit_ = size; }
    std::uint32_t handleLimit() const { return handleLimit_; }
    std::size_t liveHandles() const { return liveHandles_; }
    void noteHandle(int delta) {
        if (delta >= 0) liveHandles_ += static_cast<std::size_t>(delta);
        else liveHandles_ -= static_cast<std::size_t>(-delta);
    }

private:
    KelRef<CountingAllocator> allocator_;
    KelRef<HostCallback> callback_;
    KelRef<HostRegistrar> registrar_;
    Registry registry_;
    std::unique_ptr<CodecHooks> codecs_;
    DecodeNotes decodeNotes_;
    unsigned decodeJobs_ = 1;
    std::uint64_t minPartedBytes_ = 0;
    std::vector<std::pair<KelGuid, std::string>> componentFiles_;
    std::uint32_t handleLimit_ = 0xFFFFFFFFu;
    std::atomic<std::size_t> liveHandles_{0};
};

// A file reference as the host gives it to readers and writers: it names a path.
class FileRef : public HostObject<IKelUnknown> {
public:
    explicit FileRef(std::string path) : HostObject("FileRef"), path_(std::move(path)) {}
    const std::string& path() const { return path_; }

    // Read streams handed out on this file come already open, as a host
    // hands out a stream it opened itself.
    void openReadStreams(bool on) { openReadStreams_ = on; }
    bool opensReadStreams() const { return openReadStreams_; }
    // The last read stream handed out on this file; the reference keeps it
    // for inspection until the next one or the file reference's end.
    void noteReadStream(HostStream* stream);
    HostStream* lastReadStream() const { return lastReadStream_.get(); }
    // The system's error number of the first failure to open, write or
    // close the file, since a write stream handed out on this file last
    // opened it; 0 when there was none.
    int writeError() const { return *writeError_; }
    const std::shared_ptr<int>& writeErrorNote() const { return writeError_; }

private:
    std::string path_;
    bool openReadStreams_ = false;
    KelRef<HostStream> lastReadStream_;
    std::shared_ptr<int> writeError_ = std::make_shared<int>(0);
};

// A format object: a host object holding one SoundFormatRecord.
class FormatObject : public HostObject<IKelUnknown> {
public:
    explicit FormatObject(const SoundFormatRecord& record) : HostObject("FormatObject"), record_(record) {}
    SoundFormatRecord& record() { return record_; }

private:
    SoundFormatRecord record_;
};

// The support-file entry the host writes into the caller's 260 bytes.
struct SupportFileEntry {
    std::uint32_t size;
    char path[kSupportFileEntryBytes - sizeof(std::uint32_t)];
};
static_assert(sizeof(SupportFileEntry) == kSupportFileEntryBytes, "support-file entries are 260 bytes");

}  // namespace hostkit
