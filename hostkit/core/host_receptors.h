// Receptors as the host offers them to a reader: a stream-kind and a
// buffer-kind sound receptor and an anchor receptor. Each collects what it
// receives for the host kit's users. Every operation passes a fault
// checkpoint named "Receptor::<operation>".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host_object.h"
#include "kel/ids.h"
#include "kel/receptors.h"
#include "kel/ref.h"

namespace hostkit {

// The form in which a sound receptor asks for the data.
enum class ReceptorMode {
    WholeFile,  // the whole file: the agent's sample type, no compression
    Plain,      // the data bytes as stored: no sample type, no compression
    Decode,     // decoded: the offered compression type
};

struct ReceivedAnchor {
    std::int32_t frame = 0;
    std::string label;
};

// What the anchor receptor was handed.
class AnchorReceptor : public HostObject<IKelReceptorAnchor> {
public:
    AnchorReceptor() : HostObject("AnchorReceptor") {}

    KelResult KEL_CALL AttachReceptor(IKelUnknown* receptor) override;
    KelResult KEL_CALL ReceptorOp4(void*) override { return kResNotImplemented; }
    KelResult KEL_CALL BeginAnchors(std::uint32_t* arg1, std::uint32_t* arg2) override;
    KelResult KEL_CALL PutAnchor(HostDict* anchor) override;
    KelResult KEL_CALL EndAnchors() override;

    const std::vector<ReceivedAnchor>& anchors() const { return anchors_; }
    int begins() const { return begins_; }
    int ends() const { return ends_; }
    // The sound receptor it was attached to (not a reference: it owns us).
    IKelUnknown* attached() const { return attached_; }

protected:
    bool answers(const KelGuid& iid) const override;

private:
    std::vector<ReceivedAnchor> anchors_;
    int begins_ = 0;
    int ends_ = 0;
    IKelUnknown* attached_ = nullptr;
};

// What both sound receptor kinds collect.
struct ReceivedSound {
    int negotiations = 0;
    std::vector<KelGuid> offeredSampleTypes;
    std::vector<KelGuid> offeredCompressionTypes;
    std::int32_t offeredRate = 0;
    std::int32_t offeredSampleSize = 0;
    int formats = 0;
    SoundFormatRecord description{};
    std::vector<std::uint8_t> bytes;
};

// Behaviour shared by both kinds: the mode choice, the collected sound and
// an optional anchor receptor reachable through QueryInterface.
class SoundReceptorState {
public:
    SoundReceptorState(ReceptorMode mode, bool withAnchors);
    SoundReceptorState(const SoundReceptorState&) = delete;
    SoundReceptorState& operator=(const SoundReceptorState&) = delete;

    KelResult negotiate(std::int32_t rateCount, std::int32_t* rates, std::int32_t sizeCount, std::int32_t* sizes,
                        std::int32_t sampleTypeCount, KelGuid* sampleTypes, std::int32_t compressionTypeCount,
                        KelGuid* compressionTypes);
    KelResult setFormat(const SoundFormatRecord* description);
    KelResult queryAnchor(const KelGuid& iid, void** out);

    ReceptorMode mode;
    ReceivedSound received;
    KelRef<AnchorReceptor> anchor;  // or null
};

// What both sound receptor kinds share: the mode choice, the collected
// sound, and an anchor receptor reachable through QueryInterface.
template <class Iface>
class SoundReceptor : public HostObject<Iface> {
public:
    SoundReceptor(const char* kind, const KelGuid& iid, ReceptorMode mode, bool withAnchors)
        : HostObject<Iface>(kind), iid_(iid), state_(mode, withAnchors) {}

    KelResult KEL_CALL AttachReceptor(IKelUnknown*) override { return kResOk; }
    KelResult KEL_CALL ReceptorOp4(void*) override { return kResNotImplemented; }
    KelResult KEL_CALL NegotiateFormat(std::int32_t rateCount, std::int32_t* rates, std::uint32_t,
                                       std::int32_t sizeCount, std::int32_t* sizes, std::int32_t sampleTypeCount,
                                       KelGuid* sampleTypes, std::int32_t compressionTypeCount,
                                       KelGuid* compressionTypes) override {
        return state_.negotiate(rateCount, rates, sizeCount, sizes, sampleTypeCount, sampleTypes,
                                compressionTypeCount, compressionTypes);
    }
    KelResult KEL_CALL SetFormat(const SoundFormatRecord* description) override {
        return state_.setFormat(description);
    }

    const ReceivedSound& received() const { return state_.received; }
    AnchorReceptor* anchorReceptor() const { return state_.anchor.get(); }

protected:
    bool answers(const KelGuid& iid) const override { return GuidEqual(iid, iid_); }
    KelResult queryOther(const KelGuid& iid, void** out) override { return state_.queryAnchor(iid, out); }

    const KelGuid iid_;
    SoundReceptorState state_;
};

class StreamSoundReceptor : public SoundReceptor<IKelReceptorSoundStream> {
public:
    // readChunk: bytes per Read when draining the stream in SetStream.
    explicit StreamSoundReceptor(ReceptorMode mode, bool withAnchors = true, std::uint32_t readChunk = 4096);

    KelResult KEL_CALL SetStream(HostStream* stream) override;

    // When set, SetStream keeps the stream (with its own reference) instead
    // of reading it; readKept() reads it later and lets it go.
    void keepStream(bool keep) { keep_ = keep; }
    HostStream* keptStream() const { return kept_.get(); }
    KelResult readKept();

    int streams() const { return streams_; }

private:
    KelResult drain(HostStream* stream);

    std::uint32_t readChunk_;
    bool keep_ = false;
    KelRef<HostStream> kept_;
    int streams_ = 0;
};

class BufferSoundReceptor : public SoundReceptor<IKelReceptorSoundBuffer> {
public:
    explicit BufferSoundReceptor(ReceptorMode mode, bool withAnchors = true, std::uint32_t bufferSize = 4096);

    KelResult KEL_CALL GetBuffer(std::uint32_t remaining, void** buffer, std::uint32_t* size) override;
    KelResult KEL_CALL CommitBuffer(void* buffer, std::uint32_t filled) override;

    // The size every GetBuffer reports from now on.
    void setBufferSize(std::uint32_t size);

    // The remaining counts GetBuffer was asked with, and the commits.
    const std::vector<std::uint32_t>& requests() const { return requests_; }
    const std::vector<std::uint32_t>& commits() const { return commits_; }

private:
    std::vector<std::uint8_t> buffer_;
    bool lent_ = false;
    std::vector<std::uint32_t> requests_;
    std::vector<std::uint32_t> commits_;
};

}  // namespace hostkit
