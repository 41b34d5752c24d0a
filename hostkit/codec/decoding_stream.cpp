// The host's decoding stream for QRB data: 16-bit PCM decoded on the fly
// from the MPEG frames of a data stream. A first pass decodes the whole data
// once, with a small buffer, to learn the decoded size before any byte is
// handed out; nothing of the sound is held in memory.
#include <algorithm>
#include <cstring>
#include <vector>

#include "../../module/host/kel_ids.h"
#include "codec_hooks.h"
#include "faults.h"
#include "mpeg_pcm_decoder.h"
#include "streams.h"

namespace hostkit {

namespace {

constexpr std::size_t kPassBufferBytes = 16384;
constexpr std::int32_t kPcmBits = 16;
constexpr std::int32_t kPcmBytesPerSample = 2;
constexpr std::uint64_t kMaxStreamBytes = 0xFFFFFFFFu;

// Decodes source from the start to its end and counts the bytes.
KelResult MeasureDecodedSize(HostStream* source, std::uint32_t& size, long& rate, int& channels) {
    MpegPcmDecoder decoder;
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
    out.loopStartBytes = 0;
    out.loopStartFrames = 0;
    out.loopEndBytes = 0;
    out.loopEndFrames = 0;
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
    // The compressor's private area means nothing for decoded sound.
    std::memset(&out.savedDataSize, 0, kSoundFormatPrivateBytes);
    return out;
}

class DecodingStream : public StreamBase {
public:
    DecodingStream(HostStream* source, std::uint32_t size) : StreamBase("DecodingStream"), source_(source), size_(size) {
        source_->AddRef();
    }
    ~DecodingStream() override {
        decoder_.close();
        source_->Release();
    }

    KelResult KEL_CALL Read(void* buffer, std::uint32_t count, std::uint32_t* actual) override {
        if (actual != nullptr) *actual = 0;
        std::uint32_t deliver = count;
        bool shortened = false;
        const KelResult fault = readFault("HostStream::Read", deliver, shortened);
        if (fault != kResOk) return fault;
        const std::uint32_t available = size_ - position_;
        if (deliver > available) {
            deliver = available;
            shortened = true;
        }
        std::uint32_t got = 0;
        const KelResult r = decode(static_cast<std::uint8_t*>(buffer), deliver, got);
        if (actual != nullptr) *actual = got;
        if (r != kResOk) return r;
        return shortened || got < deliver ? kResEndOfData : kResOk;
    }

    KelResult KEL_CALL Write(const void*, std::uint32_t, std::uint32_t* actual) override {
        if (actual != nullptr) *actual = 0;
        return kResNotImplemented;
    }

    KelResult KEL_CALL GetPosition(std::uint32_t* position) override {
        if (FaultHit("HostStream::GetPosition")) return FaultCode();
        *position = position_;
        return kResOk;
    }

    // Going back restarts the decoder; going forward decodes and discards.
    KelResult KEL_CALL SetPosition(std::uint32_t position) override {
        if (FaultHit("HostStream::SetPosition")) return FaultCode();
        if (position > size_) return kResEndOfData;
        if (position < position_ || !started_) {
            KelResult r = restart();
            if (r != kResOk) return r;
        }
        std::vector<std::uint8_t> scratch(kPassBufferBytes);
        while (position_ < position) {
            const std::uint32_t step = std::min<std::uint32_t>(position - position_, kPassBufferBytes);
            std::uint32_t got = 0;
            const KelResult r = decode(scratch.data(), step, got);
            if (r != kResOk) return r;
            if (got < step) return kResEndOfData;
        }
        return kResOk;
    }

    KelResult KEL_CALL GetEnd(std::uint32_t* end) override {
        if (FaultHit("HostStream::GetEnd")) return FaultCode();
        *end = size_;
        return kResOk;
    }

private:
    KelResult restart() {
        position_ = 0;
        started_ = false;
        const KelResult r = decoder_.open(source_);
        if (r != kResOk) return r;
        started_ = true;
        return kResOk;
    }

    // Decodes up to count bytes at the current position.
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
        position_ += got;
        return r;
    }

    HostStream* source_;
    std::uint32_t size_;
    std::uint32_t position_ = 0;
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
    long rate = 0;
    int channels = 0;
    const KelResult r = MeasureDecodedSize(dataStream, size, rate, channels);
    if (r != kResOk) return r;
    // Data without a single frame is an empty sound in the file's own terms.
    if (rate == 0) {
        rate = source.sampleRate > 0 ? source.sampleRate : 0;
        channels = source.channels > 0 ? source.channels : 0;
    }
    *output = DecodedDescription(source, size, rate, channels);
    *stream = new DecodingStream(dataStream, size);
    return kResOk;
}

}  // namespace hostkit
