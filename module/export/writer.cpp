// The writer's receptor kinds, source, options and the two export entries.
#include "writer.h"

#include "component/host_access.h"
#include "component/object_factories.h"
#include "export/agent_receptor.h"
#include "kel/ids.h"
#include "kel/ref.h"

namespace {

// The one receptor kind the writer provides to a source.
constexpr std::uint32_t kWriterReceptorTypeCount = 1;
// Access and variant of Open for a file stream being exported to.
constexpr std::uint32_t kExportOpenAccess = 2;
constexpr std::uint32_t kExportOpenVariant = 0;
// What operations 9 and 10 store.
constexpr std::uint32_t kWriterOp9Value = 0;
constexpr std::uint32_t kWriterOp10Value = 0xFFFFFFFFu;

}  // namespace

KelResult QRBAgent_IKelWriter::Construct() { return GetDefaultOptions(options_.put()); }

KelResult QRBAgent_IKelWriter::GetReceptorTypeCount(std::uint32_t* count) {
    if (count == nullptr) return kResBadParameter;
    *count = kWriterReceptorTypeCount;
    return kResOk;
}

KelResult QRBAgent_IKelWriter::GetReceptorType(std::int32_t index, KelGuid* iid) {
    if (index != 0 || iid == nullptr) return kResBadParameter;
    *iid = IKelReceptorSoundStream::kIid;
    return kResOk;
}

KelResult QRBAgent_IKelWriter::SetSource(IKelReader* source) {
    if (source == nullptr) return kResBadParameter;
    std::uint32_t count = 0;
    KelResult r = source->GetReceptorTypeCount(&count);
    if (r != kResOk) return r;
    bool feedsSoundStream = false;
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(count); ++i) {
        KelGuid iid{};
        r = source->GetReceptorType(i, &iid);
        if (r != kResOk) return r;
        if (GuidEqual(iid, IKelReceptorSoundStream::kIid)) {
            feedsSoundStream = true;
            break;
        }
    }
    if (!feedsSoundStream) return kResNoReceptor;
    source_.share(source);
    return kResOk;
}

KelResult QRBAgent_IKelWriter::SetOptions(HostDict* options) {
    // A live writer always holds options.
    if (options == nullptr) return kResBadParameter;
    options_.share(options);
    return kResOk;
}

KelResult QRBAgent_IKelWriter::GetOptions(HostDict** options) {
    if (options == nullptr) return kResBadParameter;
    options_->AddRef();
    *options = options_.get();
    return kResOk;
}

KelResult QRBAgent_IKelWriter::WriterOp9(std::int32_t, std::uint32_t* out) {
    if (out == nullptr) return kResBadParameter;
    *out = kWriterOp9Value;
    return kResOk;
}

KelResult QRBAgent_IKelWriter::WriterOp10(std::uint32_t* out) {
    if (source_ == nullptr || out == nullptr) return kResBadParameter;
    *out = kWriterOp10Value;
    return kResOk;
}

KelResult QRBAgent_IKelWriter::ExportToFile(IKelUnknown* file) {
    // Without a source there is nothing to export; the file is not touched.
    if (source_ == nullptr) return kResBadParameter;
    KelRef<FileAccess> access;
    KelResult r = NewFileAccess(classObject(), access);
    if (r != kResOk) return r;
    KelRef<HostStream> stream;
    r = access->NewWriteStream(file, stream.put());
    if (r == kResOk) r = stream->Open(kExportOpenAccess, kExportOpenVariant);
    if (r == kResOk) r = ExportToStream(stream.get());
    if (stream) {
        // Also after a failed Open or export. After a successful export the
        // data is not in the file until both succeed: the first of them to
        // fail is the export's result.
        const KelResult flushed = stream->Flush();
        const KelResult closed = stream->Close();
        if (r == kResOk) r = flushed != kResOk ? flushed : closed;
    }
    return r;
}

KelResult QRBAgent_IKelWriter::ExportToStream(HostStream* stream) {
    if (source_ == nullptr || stream == nullptr) return kResBadParameter;
    KelRef<IKelReceptorSoundStream> asked;
    KelResult r = asked.queryFrom(static_cast<IKelWriter*>(this));
    if (r != kResOk) return r;
    // The agent answers with its own receptor, which collects what it got.
    IQrbReceptorSoundStream* receptor = AsAgentSoundStreamReceptor(asked.get());
    if (receptor == nullptr) return kResNoInterface;
    r = receptor->AttachReceptor(static_cast<IKelWriter*>(this));
    if (r != kResOk) return r;
    r = source_->Import(receptor, &IKelReceptorSoundStream::kIid);
    if (r != kResOk) return r;
    KelRef<HostStream> received;
    KelRef<HostFormat> format;
    KelRef<HostDict> anchors;
    r = receptor->GetReceived(received.put(), format.put(), anchors.put());
    if (r != kResOk) return r;
    return WriteQrb(received.get(), format.get(), anchors.get(), stream);
}

KelResult KEL_CALL CreateAgentWriter(IKelUnknown* classObject, void** out) {
    return QRBAgent_IKelWriter::Create(classObject, out);
}
