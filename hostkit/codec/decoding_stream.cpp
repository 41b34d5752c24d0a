// The host's decoding stream for QRB data: 16-bit PCM decoded on the fly
// from the MPEG frames of a data stream. Data that the host's decode jobs
// decode in parts is decoded so (decoding_stream_parts.h); otherwise a first
// pass decodes the whole data once, with a small buffer, to learn the decoded
// size before any byte is handed out. Nothing of the sound is held in memory
// but the parts of one round.
#include <algorithm>
#include <cstring>
#include <vector>

#include "codec_hooks.h"
#include "decoding_stream_parts.h"
#include "hostkit/core/faults.h"
#include "hostkit/core/host_results.h"
#include "hostkit/core/sized_stream.h"
#include "hostkit/core/stream_base.h"
#include "kel/ids.h"
#include "kel/ref.h"
#include "loop_frames.h"
#include "mpeg_pcm_decoder.h"

namespace hostkit {

namespace {

constexpr std::size_t kPassBufferBytes = 16384;
constexpr std::int32_t kPcmBits = 16;
constexpr std::int32_t kPcmBytesPerSample = 2;

// Decodes source from the start to its end and counts the bytes.
KelResult MeasureDecodedSize(HostStream* source, DecodeNotes& notes, std::uint32_t& size, long& rate, int& channels) {
    MpegPcmDecoder decoder(&notes);
    KelResult r = decoder.open(source);
    if (r != kResOk) return r;
    std::vector<std::uint8_t> buffer(kPassBufferBytes);
    std::uint64_t total = 0;
    bool ended = false;
    while (!ended) {
        std::size_t done = 0;
        r = decoder.read(buffer.data(), buffer.size(), done, ended);
        if (r != kResOk) return r;
        total += done;
        if (total > kMaxStreamBytes) return kResHostTooLarge;
    }
    size = static_cast<std::uint32_t>(total);
    rate = decoder.rate();
    channels = decoder.channels();
    return kResOk;
}

// The output description: the input's carried values, the decoded format.
SoundFormatRecord DecodedDescription(const SoundFormatRecord& input, std::uint32_t size, long rate, int channels) {
    SoundFormatRecord out = input;
    const std::int32_t frameBytes = kPcmBytesPerSample * channels;
    const std::uint32_t frames = frameBytes > 0 ? size / static_cast<std::uint32_t>(frameBytes) : 0;
    out.dataOffset = 0;
    out.dataSize = size;
    out.dataExtent = size;
    out.frameTotal = frames;
    out.frameCount = static_cast<std::int32_t>(frames);
    out.sampleRate = static_cast<std::int32_t>(rate);
    out.bytesPerSecond = static_cast<std::uint32_t>(rate) * static_cast<std::uint32_t>(frameBytes);
    out.compressionType = kNullGuid;
    out.bitsPerSample = kPcmBits;
    out.bytesPerSample = kPcmBytesPerSample;
    out.channels = channels;
    out.bytesPerFrame = frameBytes;
    out.sampleType = kNullGuid;
    // The loop points of the data, kept in milliseconds, as frames of the
    // decoded sound.
    SetPlainLoopFrames(out, input.savedLoopStartMs, input.savedLoopEndMs, rate);
    // The compressor's private area means nothing for decoded sound.
    std::memset(&out.savedDataSize, 0, kSoundFormatPrivateBytes);
    return out;
}

class DecodingStream : public SizedReadStream {
public:
    DecodingStream(HostStream* source, std::uint32_t size, DecodeNotes& notes)
        : SizedReadStream("DecodingStream", size), source_(KelRef<HostStream>::Share(source)), decoder_(&notes) {}
    ~DecodingStream() override { decoder_.close(); }

protected:
    KelResult readAt(std::uint8_t* out, std::uint32_t count, std::uint32_t& got) override {
        return decode(out, count, got);
    }

    // Going back restarts the decoder; going forward decodes and discards.
    KelResult seekTo(std::uint32_t target) override {
        if (target < position() || !started_) {
            const KelResult r = restart();
            if (r != kResOk) return r;
        }
        std::vector<std::uint8_t> scratch(kPassBufferBytes);
        while (position() < target) {
            const std::uint32_t step = std::min<std::uint32_t>(target - position(), kPassBufferBytes);
            std::uint32_t got = 0;
            const KelResult r = decode(scratch.data(), step, got);
            advance(got);
            if (r != kResOk) return r;
            if (got < step) return kResEndOfData;
        }
        return kResOk;
    }

private:
    KelResult restart() {
        rewind();
        started_ = false;
        const KelResult r = decoder_.open(source_.get());
        if (r != kResOk) return r;
        started_ = true;
        return kResOk;
    }

    // Decodes up to count bytes at the current position; the caller moves it.
    KelResult decode(std::uint8_t* out, std::uint32_t count, std::uint32_t& got) {
        got = 0;
        if (count == 0) return kResOk;
        if (!started_) {
            const KelResult r = restart();
            if (r != kResOk) return r;
        }
        std::size_t done = 0;
        bool ended = false;
        const KelResult r = decoder_.read(out, count, done, ended);
        got = static_cast<std::uint32_t>(done);
        return r;
    }

    KelRef<HostStream> source_;
    bool started_ = false;
    MpegPcmDecoder decoder_;
};

}  // namespace

KelResult OpenMpegDecodingStream(Host& host, const KelGuid* compressionType, const SoundFormatRecord* input,
                                 HostStream* dataStream, SoundFormatRecord* output, HostStream** stream) {
    if (stream == nullptr) return kResBadParameter;
    *stream = nullptr;
    if (compressionType == nullptr || input == nullptr || dataStream == nullptr || output == nullptr)
        return kResBadParameter;
    // Only the compression of a registered decompressor for this sample type.
    KelGuid decompressor{};
    if (GuidIsNull(*compressionType) || !host.registry().compressorFor(input->sampleType, decompressor) ||
        !GuidEqual(decompressor, *compressionType))
        return kResHostBadFormat;
    // The output may be the input's own record: read it before writing.
    const SoundFormatRecord source = *input;
    std::uint32_t size = 0;
    bool parted = false;
    PlaybackTimeline timeline;
    KelRef<HostStream> partedStream;
    KelResult r = OpenPartedDecodingStream(host, dataStream, parted, size, timeline, partedStream);
    if (r != kResOk) return r;
    if (parted) {
        *output = DecodedDescription(source, size, timeline.sampleRate, static_cast<int>(timeline.channels));
        *stream = partedStream.detach();
        return kResOk;
    }
    long rate = 0;
    int channels = 0;
    r = MeasureDecodedSize(dataStream, host.decodeNotes(), size, rate, channels);
    if (r != kResOk) return r;
    // Data without a single frame is an empty sound in the file's own terms.
    if (rate == 0) {
        rate = source.sampleRate > 0 ? source.sampleRate : 0;
        channels = source.channels > 0 ? source.channels : 0;
    }
    *output = DecodedDescription(source, size, rate, channels);
    *stream = new DecodingStream(dataStream, size, host.decodeNotes());
    return kResOk;
}

}  // namespace hostkit
