/*
 * Pushes one sound from a source into a receptor. Import checks the interface asked for, has the
 * subclass open the sound, then passes it on to be negotiated, described, streamed and given its
 * anchors, in that order. The first step that fails ends the delivery and its code is returned.
 */
#include "source_reader.h"

#include "dict.h"
#include "kel/ids.h"
#include "kel/ref.h"

namespace hostkit {

namespace {

// Each step runs only while r is still kResOk, so after a failure no further anchor is put and
// EndAnchors is not called.
KelResult DeliverAnchors(IKelReceptorSoundStream* receptor, const std::vector<SourceAnchor>& anchors) {
    KelRef<IKelReceptorAnchor> anchorReceptor;
    KelResult r = anchorReceptor.queryFrom(receptor);
    // A receptor without an anchor interface takes the sound without anchors.
    if (r == kResNoInterface) return kResOk;
    if (r != kResOk) return r;
    // Guards against a query that reports success but yields no pointer.
    if (anchorReceptor == nullptr) return kResNoInterface;
    r = anchorReceptor->AttachReceptor(receptor);
    // Two pointers to one zero word, as readers hand them.
    std::uint32_t beginWord = 0;
    if (r == kResOk) r = anchorReceptor->BeginAnchors(&beginWord, &beginWord);
    for (const SourceAnchor& anchor : anchors) {
        if (r != kResOk) break;
        auto dict = KelRef<Dict>::Adopt(new Dict());
        r = dict->Put(kDictTypeInt32, &anchor.frame, kDictInt32Size, "Anchor_FrameStart");
        if (r == kResOk) r = dict->Put(kDictTypeText, anchor.label.c_str(), 0, "Anchor_Label");
        if (r == kResOk) r = anchorReceptor->PutAnchor(dict.get());
    }
    if (r == kResOk) r = anchorReceptor->EndAnchors();
    return r;
}

}  // namespace

KelResult DeliverSound(IKelReceptorSoundStream* receptor, const SoundFormatRecord& description, HostStream* stream,
                       const std::vector<SourceAnchor>& anchors) {
    // Copies, because the receptor gets pointers to them and may write its own choice there; the
    // types are compared with the description afterwards.
    std::int32_t rate = description.sampleRate;
    std::int32_t size = description.bitsPerSample;
    KelGuid sampleType = description.sampleType;
    KelGuid compressionType = description.compressionType;
    KelResult r = receptor->NegotiateFormat(1, &rate, 0, 1, &size, 1, &sampleType, 1, &compressionType);
    if (r != kResOk) return r;
    // Only one form is offered; a receptor that wants another cannot have it.
    if (!GuidEqual(sampleType, description.sampleType) || !GuidEqual(compressionType, description.compressionType))
        return kResReceptorRejected;
    r = receptor->SetFormat(&description);
    if (r == kResOk) r = receptor->SetStream(stream);
    // Anchors come last, once the receptor has both format and stream; with none, the anchor
    // interface is not even asked for.
    if (r == kResOk && !anchors.empty()) r = DeliverAnchors(receptor, anchors);
    return r;
}

KelResult SourceReader::GetReceptorTypeCount(std::uint32_t* count) {
    if (count == nullptr) return kResBadParameter;
    *count = 1;
    return kResOk;
}

// Index 0 is the sole valid one, matching the count of 1.
KelResult SourceReader::GetReceptorType(std::int32_t index, KelGuid* iid) {
    if (index != 0 || iid == nullptr) return kResBadParameter;
    *iid = IKelReceptorSoundStream::kIid;
    return kResOk;
}

KelResult SourceReader::Import(IKelUnknown* receptor, const KelGuid* iid) {
    // The cast below does no query of its own, so it relies on this identifier check.
    if (receptor == nullptr || iid == nullptr || !GuidEqual(*iid, IKelReceptorSoundStream::kIid))
        return kResBadParameter;
    SoundFormatRecord description{};
    // Holds the stream until the delivery has returned.
    KelRef<HostStream> stream;
    std::vector<SourceAnchor> anchors;
    KelResult r = openSound(description, stream, anchors);
    if (r != kResOk) return r;
    return DeliverSound(static_cast<IKelReceptorSoundStream*>(receptor), description, stream.get(), anchors);
}

}  // namespace hostkit
