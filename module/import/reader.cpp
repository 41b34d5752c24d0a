// The agent's reader: the host's entry point for importing a QRB file. It
// opens a stream on the file and lets a fresh stream reader do the work.
#include <cstdint>
#include <tuple>
#include <utility>

#include "component/host_access.h"
#include "component/interface_object.h"
#include "component/object_factories.h"
#include "kel/ids.h"
#include "kel/module_interfaces.h"
#include "kel/ref.h"

namespace {

const KelGuid* const kReceptorTypes[] = {&IKelReceptorSoundStream::kIid, &IKelReceptorSoundBuffer::kIid};
constexpr std::uint32_t kReceptorTypeCount = sizeof(kReceptorTypes) / sizeof(kReceptorTypes[0]);

// Open arguments of a file stream for import.
constexpr std::uint32_t kFileOpenAccess = 0;
constexpr std::uint32_t kFileOpenVariant = 1;

// Open parameters of the read stream; the format code is filled by the lookup.
constexpr KelOpenSpec kImportOpenSpec{0, 0, 0, 1, 0xFFFFFFFFu, 0x7FFFFFFFu};

class QRBAgent_IKelReader : public QrbInterfaceObject<QRBAgent_IKelReader, IKelReader> {
public:
    auto referenceFields() { return std::tie(file_); }

    KelResult KEL_CALL GetReceptorTypeCount(std::uint32_t* count) override {
        *count = kReceptorTypeCount;
        return kResOk;
    }

    KelResult KEL_CALL GetReceptorType(std::int32_t index, KelGuid* iid) override {
        if (index < 0 || static_cast<std::uint32_t>(index) >= kReceptorTypeCount) return kResBadParameter;
        *iid = *kReceptorTypes[index];
        return kResOk;
    }

    KelResult KEL_CALL SetFile(IKelUnknown* file) override {
        file_.share(file);
        return kResOk;
    }

    KelResult KEL_CALL SetOptions(HostDict*) override { return kResOk; }

    KelResult KEL_CALL GetOptions(HostDict** options) override { return this->GetDefaultOptions(options); }

    KelResult KEL_CALL GetDefaultOptions(HostDict** options) override {
        *options = nullptr;
        KelRef<SoundServices> services;
        KelResult r = NewSoundServices(classObject(), services);
        if (r != kResOk) return r;
        r = services->NewDictionary(options);
        if (r != kResOk) {
            // A failing host may still have stored something: not ours to keep.
            KelRef<HostDict>::Adopt(*options);
            *options = nullptr;
        }
        return r;
    }

    KelResult KEL_CALL ReaderOp9(std::int32_t, std::uint32_t* out) override {
        *out = 0;
        return kResBadParameter;
    }

    KelResult KEL_CALL ReaderOp10(std::int32_t, std::int32_t) override { return kResNoReceptorInfo; }

    KelResult KEL_CALL ReaderOp11(std::uint32_t* out) override {
        *out = 0;
        return kResBadParameter;
    }

    KelResult KEL_CALL ReaderOp12(std::int32_t, char* text, std::uint32_t* out) override {
        text[0] = '\0';
        *out = 0;
        return kResBadParameter;
    }

    KelResult KEL_CALL ReaderOp13(std::int32_t) override { return kResBadParameter; }

    KelResult KEL_CALL Import(IKelUnknown* receptor, const KelGuid* iid) override {
        // There is nothing to ask a missing receptor for its anchor interface.
        if (receptor == nullptr || iid == nullptr) return kResBadParameter;
        KelRef<IKelReceptorAnchor> anchors;
        KelResult r = anchors.queryFrom(receptor);
        if (r != kResOk) {
            // A failed query hands out nothing to release.
            anchors.detach();
            if (r != kResNoInterface) return r;
        }
        if (anchors) {
            r = anchors->AttachReceptor(receptor);
            if (r != kResOk) return r;
        }

        KelRef<HostStream> stream;
        r = this->OpenFileStream(file_.get(), stream.put());
        if (r != kResOk) return r;
        bool mustClose = false;
        KelRef<IKelStreamReader> reader;
        r = stream->Open(kFileOpenAccess, kFileOpenVariant);
        if (r == kResOk) {
            mustClose = true;
        } else if (r == kResAlreadyOpen) {
            r = kResOk;
        }
        if (r == kResOk) r = ReadWith(reader, receptor, iid, anchors.get(), stream.get());

        // Cleanup in order: the stream (closed if opened here), the anchor
        // receptor, then the stream reader with the receptors it holds.
        if (mustClose) {
            const KelResult closed = stream->Close();
            if (r == kResOk) r = closed;
        }
        stream.reset();
        anchors.reset();
        reader.reset();
        return r;
    }

    KelResult KEL_CALL OpenFileStream(IKelUnknown* file, HostStream** stream) override {
        if (stream == nullptr) return kResBadParameter;
        *stream = nullptr;
        KelRef<FileAccess> access;
        KelResult r = NewFileAccess(classObject(), access);
        if (r != kResOk) return r;
        KelRef<FormatLookup> lookup;
        r = NewFormatLookup(classObject(), lookup);
        if (r != kResOk) return r;
        KelOpenSpec openSpec = kImportOpenSpec;
        r = lookup->LookupFormat(kKelCfFormat_QRB, &openSpec.formatCode);
        if (r != kResOk) return r;
        return access->NewReadStream(file, &openSpec, stream);
    }

private:
    // A fresh stream reader of this agent, its connections, then the read.
    KelResult ReadWith(KelRef<IKelStreamReader>& reader, IKelUnknown* receptor, const KelGuid* iid,
                       IKelReceptorAnchor* anchors, HostStream* stream) {
        KelResult r = reader.queryFrom(this);
        if (r != kResOk) return r;
        r = reader->ConnectReceptor(receptor, iid);
        if (r != kResOk) return r;
        if (anchors != nullptr) {
            r = reader->ConnectReceptor(anchors, &IKelReceptorAnchor::kIid);
            if (r != kResOk) return r;
        }
        return reader->ReadStream(stream);
    }

    KelRef<IKelUnknown> file_;
};

}  // namespace

KelResult KEL_CALL CreateAgentReader(IKelUnknown* classObject, void** out) {
    return QRBAgent_IKelReader::Create(classObject, out);
}
