// The host's conversion of a sound into export data under the writer's
// options: 16-bit PCM becomes MPEG audio (LAME) or plain samples, resampled
// to "PrefFrameRate". QRB data passes through in the core.
#include <cstring>

#include "codec_hooks.h"
#include "conversion_encoders.h"
#include "hostkit/core/dict.h"
#include "hostkit/core/faults.h"
#include "kel/ids.h"
#include "loop_frames.h"
#include "spool_stream.h"

namespace hostkit {

namespace {

constexpr std::int32_t kDefaultRate = 22050;
constexpr std::int32_t kDefaultBits = 16;
constexpr std::int32_t kDefaultKbps = 64;
constexpr std::int32_t kPcmBits = 16;
constexpr std::int32_t kDecodedBytesPerSample = 2;
constexpr std::int32_t kMaxChannels = 2;

struct ConversionOptions {
    std::int32_t rate = kDefaultRate;
    std::int32_t bits = kDefaultBits;
    KelGuid compressor = kCompressorId;
    std::int32_t kbps = kDefaultKbps;
};

KelResult ReadOptions(HostDict* options, ConversionOptions& out) {
    if (options == nullptr) return kResOk;
    Dict* dict = AsHostObject<Dict>(options);
    if (dict == nullptr) return kResBadParameter;
    dict->getInt("PrefFrameRate", out.rate);
    dict->getInt("PrefBitsSample", out.bits);
    dict->getGuid("PrefCompressor", out.compressor);
    dict->getInt(kHostKitBitRateOption, out.kbps);
    if (out.rate <= 0 || out.kbps <= 0) return kResBadParameter;
    return kResOk;
}

}  // namespace

KelResult OpenHostConversionStream(Host&, const SoundFormatRecord* input, HostStream* source,
                                   const KelGuid* sampleType, HostDict* options, SoundFormatRecord* output,
                                   HostStream** stream) {
    if (stream == nullptr) return kResBadParameter;
    *stream = nullptr;
    if (input == nullptr || source == nullptr || sampleType == nullptr || output == nullptr) return kResBadParameter;
    if (!GuidEqual(*sampleType, kAgentClassId)) return kResHostBadFormat;
    // Input and output may be the same record.
    const SoundFormatRecord in = *input;
    if (!GuidIsNull(in.compressionType) || in.bitsPerSample != kPcmBits || in.channels <= 0 ||
        in.channels > kMaxChannels || in.sampleRate <= 0 || in.frameCount < 0)
        return kResHostBadFormat;
    ConversionOptions opts;
    KelResult r = ReadOptions(options, opts);
    if (r != kResOk) return r;
    const bool mpeg = GuidEqual(opts.compressor, kCompressorId);
    if (!mpeg && !GuidIsNull(opts.compressor)) return kResHostBadFormat;
    // MPEG audio decodes to 16-bit samples; plain output is 16 or 8 bits.
    if (mpeg ? opts.bits != kPcmBits : (opts.bits != 16 && opts.bits != 8)) return kResHostBadFormat;

    const PcmInput pcm{source, in.sampleRate, in.channels, static_cast<std::uint32_t>(in.frameCount)};
    EncodedOutput encoded;
    r = mpeg ? EncodeMpeg(pcm, opts.rate, opts.kbps, encoded) : EncodePlain(pcm, opts.rate, opts.bits, encoded);
    if (r != kResOk) {
        if (encoded.file != nullptr) std::fclose(encoded.file);
        return r;
    }

    SoundFormatRecord out = in;
    out.dataOffset = 0;
    out.dataSize = encoded.size;
    out.dataExtent = encoded.size;
    out.compressionType = mpeg ? kDecompressorClassId : kNullGuid;
    out.sampleType = kAgentClassId;
    out.bitsPerSample = opts.bits;
    out.bytesPerSample = mpeg ? kDecodedBytesPerSample : opts.bits / 8;
    out.bytesPerFrame = out.bytesPerSample * in.channels;
    out.bytesPerSecond = encoded.bitRate / 8;
    out.frameCount = static_cast<std::int32_t>(encoded.frames);
    out.frameTotal = encoded.frames;
    out.sampleRate = encoded.rate;
    out.channels = in.channels;
    // The loop points stay at their times: for MPEG audio in milliseconds in
    // the compressor's private area (which otherwise describes the new data
    // alone: its size), for plain samples as frames at the new rate.
    const std::uint32_t loopStartMs = LoopMsForFrame(in.loopStartFrames, in.sampleRate);
    const std::uint32_t loopEndMs = LoopMsForFrame(in.loopEndFrames, in.sampleRate);
    out.loopStartBytes = out.loopStartFrames = out.loopEndBytes = out.loopEndFrames = 0;
    std::memset(&out.savedDataSize, 0, kSoundFormatPrivateBytes);
    out.savedDataSize = encoded.size;
    if (mpeg) {
        out.savedLoopStartMs = loopStartMs;
        out.savedLoopEndMs = loopEndMs;
    } else {
        SetPlainLoopFrames(out, loopStartMs, loopEndMs, out.sampleRate);
    }
    *output = out;
    *stream = new SpoolStream(encoded.file, encoded.size);
    return kResOk;
}

}  // namespace hostkit
