/*
 * Turns a sound into a sized read stream whose bytes are decoded in parts by several decoders. The
 * opening function reads the timeline, has PlanParts decide whether the data divides, makes the
 * decoders, measures the decoded length and moves everything into the stream. Reads and seeks then
 * go to the PartReader, which reaches the decoders by bare pointers into PartedSound. That struct
 * therefore sits on the heap, where its address holds while ownership moves, and has to outlive
 * the reader.
 */
#include "decoding_stream_parts.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "codec_hooks.h"
#include "hostkit/core/host_results.h"
#include "hostkit/core/sized_stream.h"
#include "hostkit/core/stream_base.h"
#include "kel/decoder.h"
#include "kel/ids.h"
#include "part_reader.h"

namespace hostkit {

namespace {

constexpr std::uint32_t kBlockBytes = 16384;

// A part decoded through one of the host's decoder components.
class HostPartDecoder final : public PartDecoder {
public:
    explicit HostPartDecoder(DecoderComponent* component) : component_(component) {}
    KelResult begin(HostStream* stream) override {
        return component_->DecoderOpen(stream, &kDecoderArgumentId, nullptr);
    }
    KelResult decode(DecoderOutputBuffer* out, std::uint32_t* count) override {
        return component_->DecoderDecode(out, count);
    }
    KelResult end(HostStream* stream) override { return component_->DecoderClose(stream, nullptr); }

private:
    DecoderComponent* component_;
};

// The decoders and the frames' index a parted stream reads through.
struct PartedSound {
    KelRef<HostStream> source;
    PlaybackTimeline timeline;
    FrameIndex index;
    SoundSpan span;
    std::vector<KelRef<DecoderComponent>> components;
    // These hold bare pointers; the references that keep the decoders alive are in components.
    std::vector<HostPartDecoder> decoders;
};

class PartedDecodingStream : public SizedReadStream {
public:
    PartedDecodingStream(std::unique_ptr<PartedSound> sound, std::uint32_t size, std::unique_ptr<PartReader> reader)
        : SizedReadStream("DecodingStream", size), sound_(std::move(sound)), reader_(std::move(reader)) {}

protected:
    // The position moves by what was delivered even when the read fails.
    KelResult readAt(std::uint8_t* out, std::uint32_t count, std::uint32_t& got) override {
        const KelResult r = reader_->read(out, count, got);
        advance(got);
        return r;
    }

    // Forward within the part being read drops its bytes; any other seek
    // begins the parts anew at the target, by the priming rule of a start.
    KelResult seekTo(std::uint32_t target) override {
        // A target behind the position is tested first, because the unsigned difference would
        // wrap. From position 1000, target 1500 asks to skip 500 bytes, while target 400 restarts
        // at once.
        if (target < position() || !reader_->skipHeld(target - position()))
            reader_->restart(SoundSpan{sound_->span.start + target, sound_->span.stop});
        rewind();
        advance(target);
        return kResOk;
    }

private:
    // Declared before reader_, so that it is destroyed after it.
    std::unique_ptr<PartedSound> sound_;
    std::unique_ptr<PartReader> reader_;
};

}  // namespace

KelResult OpenPartedDecodingStream(Host& host, HostStream* dataStream, bool& parted, std::uint32_t& size,
                                   PlaybackTimeline& timeline, KelRef<HostStream>& stream) {
    parted = false;
    const unsigned jobs = host.decodeJobs();
    // One job leaves parted false and timeline untouched; the success tells the caller to decode
    // in one pass.
    if (jobs < 2) return kResOk;
    auto sound = std::make_unique<PartedSound>();
    KelResult r = ReadPlaybackTimeline(dataStream, sound->timeline);
    if (r != kResOk) return r;
    timeline = sound->timeline;
    PlayOptions whole;
    sound->span = SpanOf(sound->timeline, whole);
    r = PlanParts(dataStream, sound->timeline, sound->span, jobs, host.minPartedBytes(), sound->index, parted);
    if (r != kResOk || !parted) return r;

    // One decoder for each part of a round, made here.
    const PartLayout layout(sound->timeline, sound->index, sound->span, jobs);
    // Eight jobs over three parts make three decoders.
    const auto workers = static_cast<std::size_t>(std::min<std::uint64_t>(jobs, layout.count()));
    sound->components.resize(workers);
    std::vector<PartDecoder*> decoders;
    // The reserve keeps the pointers taken below valid; a growing vector would move its elements.
    sound->decoders.reserve(workers);
    for (KelRef<DecoderComponent>& component : sound->components) {
        void* made = nullptr;
        r = CreateMpegDecoder(host, &DecoderComponent::kIid, &made);
        // A failure from here on returns with parted already true, so callers look at the result
        // first.
        if (r != kResOk) return r;
        component.adopt(static_cast<DecoderComponent*>(made));
        sound->decoders.emplace_back(component.get());
        decoders.push_back(&sound->decoders.back());
    }
    sound->source.share(dataStream);
    auto reader = std::make_unique<PartReader>(sound->source.get(), sound->timeline, sound->index, kBlockBytes,
                                               std::move(decoders));
    reader->restart(sound->span);
    std::uint64_t bytes = 0;
    r = reader->measure(bytes);
    if (r != kResOk) return r;
    // Checked in 64 bits, before the cast that would cut a larger length.
    if (bytes > kMaxStreamBytes) return kResHostTooLarge;
    size = static_cast<std::uint32_t>(bytes);
    stream.adopt(new PartedDecodingStream(std::move(sound), size, std::move(reader)));
    return kResOk;
}

}  // namespace hostkit
