/*
 * Takes the sound and anchors a reader delivers and keeps them for inspection. A sound receptor
 * negotiates by moving the types it wants to the front of the caller's lists, takes a format, then
 * gathers bytes in received.bytes by draining a stream or copying committed buffers. Its anchor
 * receptor is reached through QueryInterface. The order of these steps isn't checked, except that
 * a commit needs a lent buffer and readKept a kept stream.
 */
#include "host_receptors.h"

#include <algorithm>
#include <utility>

#include "dict.h"
#include "faults.h"
#include "host_results.h"
#include "kel/ids.h"

namespace hostkit {

namespace {

constexpr char kAnchorFrameKey[] = "Anchor_FrameStart";
constexpr char kAnchorLabelKey[] = "Anchor_Label";

// Result of a negotiation whose offer holds nothing this receptor can take.
constexpr KelResult kResNothingAcceptable = kResHostBadFormat;

// Moves the first offered type that satisfies `pick` to element 0.
template <class Pick>
bool ChooseFirst(std::int32_t count, KelGuid* types, Pick pick) {
    // A swap, not a shift: [A, B, null] with IsNull becomes [null, B, A]. Without a match, or with
    // a count of 0, the list stays as it was.
    for (std::int32_t i = 0; i < count; ++i) {
        if (pick(types[i])) {
            std::swap(types[0], types[i]);
            return true;
        }
    }
    return false;
}

bool IsNull(const KelGuid& g) { return GuidIsNull(g); }
bool IsNotNull(const KelGuid& g) { return !GuidIsNull(g); }
bool IsAgentType(const KelGuid& g) { return GuidEqual(g, kAgentClassId); }

}  // namespace

KelResult AnchorReceptor::AttachReceptor(IKelUnknown* receptor) {
    // The checkpoint comes first, so a fault leaves attached_ unchanged. The pointer is stored
    // without AddRef, since a counted reference back to the owner would keep both objects alive.
    if (FaultHit("Receptor::AttachReceptor")) return FaultCode();
    attached_ = receptor;
    return kResOk;
}

KelResult AnchorReceptor::BeginAnchors(std::uint32_t* arg1, std::uint32_t* arg2) {
    if (FaultHit("Receptor::BeginAnchors")) return FaultCode();
    if (arg1 == nullptr || arg2 == nullptr) return kResBadParameter;
    ++begins_;
    return kResOk;
}

KelResult AnchorReceptor::PutAnchor(HostDict* anchor) {
    if (FaultHit("Receptor::PutAnchor")) return FaultCode();
    // Null for a null or foreign object. AsHostObject releases the reference its query took, so
    // dict is good only while the caller holds anchor.
    const Dict* dict = AsHostObject<Dict>(anchor);
    if (dict == nullptr) return kResBadParameter;
    ReceivedAnchor received;
    if (!dict->getInt(kAnchorFrameKey, received.frame) || !dict->getText(kAnchorLabelKey, received.label))
        return kResBadParameter;
    anchors_.push_back(std::move(received));
    return kResOk;
}

KelResult AnchorReceptor::EndAnchors() {
    if (FaultHit("Receptor::EndAnchors")) return FaultCode();
    ++ends_;
    return kResOk;
}

bool AnchorReceptor::answers(const KelGuid& iid) const { return GuidEqual(iid, IKelReceptorAnchor::kIid); }

SoundReceptorState::SoundReceptorState(ReceptorMode chosen, bool withAnchors)
    : mode(chosen), anchor(KelRef<AnchorReceptor>::Adopt(withAnchors ? new AnchorReceptor() : nullptr)) {}

KelResult SoundReceptorState::negotiate(std::int32_t rateCount, std::int32_t* rates, std::int32_t sizeCount,
                                        std::int32_t* sizes, std::int32_t sampleTypeCount, KelGuid* sampleTypes,
                                        std::int32_t compressionTypeCount, KelGuid* compressionTypes) {
    if (FaultHit("Receptor::NegotiateFormat")) return FaultCode();
    if (sampleTypes == nullptr || compressionTypes == nullptr || sampleTypeCount < 1 || compressionTypeCount < 1)
        return kResBadParameter;
    ++received.negotiations;
    received.offeredRate = rateCount > 0 && rates != nullptr ? rates[0] : 0;
    received.offeredSampleSize = sizeCount > 0 && sizes != nullptr ? sizes[0] : 0;
    // Copied before ChooseFirst reorders the caller's arrays, so the record keeps the order in
    // which the types were offered.
    received.offeredSampleTypes.assign(sampleTypes, sampleTypes + sampleTypeCount);
    received.offeredCompressionTypes.assign(compressionTypes, compressionTypes + compressionTypeCount);
    bool ok = false;
    switch (mode) {
        case ReceptorMode::WholeFile:
            // If the agent type is missing, && leaves the compression list untouched. If only the
            // null compression type is missing, the sample types stay reordered although the offer
            // is refused.
            ok = ChooseFirst(sampleTypeCount, sampleTypes, IsAgentType) &&
                 ChooseFirst(compressionTypeCount, compressionTypes, IsNull);
            break;
        case ReceptorMode::Plain:
            ok = ChooseFirst(sampleTypeCount, sampleTypes, IsNull) &&
                 ChooseFirst(compressionTypeCount, compressionTypes, IsNull);
            break;
        case ReceptorMode::Decode:
            // Sample types stay as offered; compression types [null, C, D] become [C, null, D].
            ok = ChooseFirst(compressionTypeCount, compressionTypes, IsNotNull);
            break;
    }
    return ok ? kResOk : kResNothingAcceptable;
}

KelResult SoundReceptorState::setFormat(const SoundFormatRecord* description) {
    if (FaultHit("Receptor::SetFormat")) return FaultCode();
    if (description == nullptr) return kResBadParameter;
    ++received.formats;
    received.description = *description;
    return kResOk;
}

KelResult SoundReceptorState::queryAnchor(const KelGuid& iid, void** out) {
    // Tested before the checkpoint, so only a query for an anchor receptor that exists can hit the
    // fault. HostObject::QueryInterface has already set *out to null for the failures.
    if (!GuidEqual(iid, IKelReceptorAnchor::kIid) || anchor == nullptr) return kResNoInterface;
    if (FaultHit("Receptor::QueryInterface")) return FaultCode();
    anchor->AddRef();
    *out = static_cast<IKelReceptorAnchor*>(anchor.get());
    return kResOk;
}

// A chunk of 0 is raised to 1, because drain would take an empty first read for the end of the
// stream.
StreamSoundReceptor::StreamSoundReceptor(ReceptorMode mode, bool withAnchors, std::uint32_t readChunk)
    : SoundReceptor("StreamSoundReceptor", IKelReceptorSoundStream::kIid, mode, withAnchors),
      readChunk_(readChunk > 0 ? readChunk : 1) {}

KelResult StreamSoundReceptor::SetStream(HostStream* stream) {
    if (FaultHit("Receptor::SetStream")) return FaultCode();
    if (stream == nullptr) return kResBadParameter;
    ++streams_;
    if (keep_) {
        kept_.share(stream);
        return kResOk;
    }
    return drain(stream);
}

KelResult StreamSoundReceptor::readKept() {
    if (kept_ == nullptr) return kResBadParameter;
    const KelResult r = drain(kept_.get());
    kept_.reset();
    return r;
}

// Reads the stream to its end: a short read with kResEndOfData, or a read
// that delivers nothing, ends it; any other failure is passed on.
KelResult StreamSoundReceptor::drain(HostStream* stream) {
    std::vector<std::uint8_t> chunk(readChunk_);
    for (;;) {
        std::uint32_t got = 0;
        const KelResult r = stream->Read(chunk.data(), readChunk_, &got);
        // Guards the insert below: a count above the chunk size would run past the vector's end.
        got = std::min(got, readChunk_);
        // Stored before r is judged, since the last bytes may come with kResEndOfData: 10000 bytes
        // in chunks of 4096 can arrive as 4096, 4096 and 1808. Bytes delivered with a failure are
        // kept too.
        state_.received.bytes.insert(state_.received.bytes.end(), chunk.begin(), chunk.begin() + got);
        if (r == kResEndOfData) return kResOk;
        if (r != kResOk) return r;
        if (got == 0) return kResOk;
    }
}


BufferSoundReceptor::BufferSoundReceptor(ReceptorMode mode, bool withAnchors, std::uint32_t bufferSize)
    : SoundReceptor("BufferSoundReceptor", IKelReceptorSoundBuffer::kIid, mode, withAnchors), buffer_(bufferSize) {}

// May move the storage, and CommitBuffer compares against the current address, so change the size
// only while no buffer is lent. A size of 0 makes GetBuffer hand out a null buffer.
void BufferSoundReceptor::setBufferSize(std::uint32_t size) { buffer_.assign(size, 0); }

KelResult BufferSoundReceptor::GetBuffer(std::uint32_t remaining, void** buffer, std::uint32_t* size) {
    if (FaultHit("Receptor::GetBuffer")) return FaultCode();
    if (buffer == nullptr || size == nullptr) return kResBadParameter;
    // The remaining count is only recorded and doesn't shrink the reported size. With 5000 bytes
    // left and a 4096-byte buffer, a caller would commit 4096, then 904.
    requests_.push_back(remaining);
    *buffer = buffer_.empty() ? nullptr : buffer_.data();
    *size = static_cast<std::uint32_t>(buffer_.size());
    lent_ = true;
    return kResOk;
}

KelResult BufferSoundReceptor::CommitBuffer(void* buffer, std::uint32_t filled) {
    if (FaultHit("Receptor::CommitBuffer")) return FaultCode();
    // Only the buffer lent out, and no more than it holds.
    if (!lent_ || buffer != buffer_.data() || filled > buffer_.size()) return kResBadParameter;
    // An accepted commit uses up the loan, so the next needs a new GetBuffer; a refused one leaves
    // it standing. A commit of 0 bytes is accepted and recorded.
    lent_ = false;
    commits_.push_back(filled);
    state_.received.bytes.insert(state_.received.bytes.end(), buffer_.begin(), buffer_.begin() + filled);
    return kResOk;
}


}  // namespace hostkit
