// PCM to plain samples: resampled with libsoxr when the rate changes, then
// 16-bit native or 8-bit unsigned, spooled to a temporary file.
#include <soxr.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "conversion_encoders.h"
#include "hostkit/core/file_open.h"
#include "hostkit/core/host_results.h"
#include "hostkit/core/temporary_file.h"
#include "pcm_reader.h"

namespace hostkit {

namespace {

// Pulls 16-bit PCM in chunks and spools it as raw samples, then reports size, rate, frame count
// and bit rate. EncodePlain hands each chunk to a PlainSink, directly when the rates match and
// otherwise through a soxr resampler. The sink narrows to 8 bits where asked, writes, and counts
// the frames, so the reported length includes what the resampler gives out at the end.
constexpr std::uint32_t kChunkFrames = 8192;
constexpr std::uint32_t kOutChunkFrames = 16384;
constexpr int kUnsignedBias = 32768;
constexpr int kHighByteShift = 8;

struct SoxrDeleter {
    void operator()(soxr_t s) const { soxr_delete(s); }
};

KelResult Written(int error) { return error == 0 ? kResOk : TemporaryFileFailure(error); }

class PlainSink {
public:
    PlainSink(std::FILE* file, std::int32_t channels, std::int32_t bits)
        : file_(file), channels_(static_cast<std::size_t>(channels)), bits_(bits) {}

    // kResOk, or the failure of the write to the temporary file.
    KelResult put(const std::int16_t* samples, std::size_t frames) {
        const std::size_t n = frames * channels_;
        frames_ += frames;
        if (bits_ == 16) return Written(WriteToCFile(file_, samples, n * sizeof(std::int16_t)));
        bytes_.resize(n);
        // The sum is an int in 0..65535, so it cannot overflow; its high byte is kept: -32768
        // gives 0, 0 gives 128, 32767 gives 255.
        for (std::size_t i = 0; i < n; ++i)
            bytes_[i] = static_cast<std::uint8_t>((samples[i] + kUnsignedBias) >> kHighByteShift);
        return Written(WriteToCFile(file_, bytes_.data(), n));
    }
    std::size_t frames() const { return frames_; }

private:
    std::FILE* file_;
    std::size_t channels_;
    // 16 writes the samples unchanged; any other value takes the 8-bit path, so the caller must
    // admit only 16 and 8.
    std::int32_t bits_;
    std::size_t frames_ = 0;
    std::vector<std::uint8_t> bytes_;
};

}  // namespace

KelResult EncodePlain(const PcmInput& input, std::int32_t outRate, std::int32_t bits, EncodedOutput& out) {
    // Stored in out at once, so that after a later failure the caller finds the file there and
    // closes it.
    out.file = OpenTemporaryFile();
    if (out.file == nullptr) return TemporaryFileFailure(errno);
    PlainSink sink(out.file, input.channels, bits);
    std::unique_ptr<soxr, SoxrDeleter> resampler;
    if (outRate != input.rate) {
        const soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
        soxr_error_t error = nullptr;
        resampler.reset(soxr_create(input.rate, outRate, static_cast<unsigned>(input.channels), &error, &io,
                                    &quality, nullptr));
        if (error != nullptr || !resampler) return kResHostBadFormat;
    }
    PcmReader reader(input);
    std::vector<std::int16_t> samples;
    // soxr counts frames per channel, so stereo needs 16384 × 2 = 32768 samples.
    std::vector<std::int16_t> resampled(static_cast<std::size_t>(kOutChunkFrames) *
                                        static_cast<std::size_t>(input.channels));
    for (;;) {
        std::uint32_t frames = 0;
        const KelResult r = reader.read(samples, kChunkFrames, frames);
        if (r != kResOk) return r;
        if (!resampler) {
            if (frames == 0) break;
            const KelResult put = sink.put(samples.data(), frames);
            if (put != kResOk) return put;
            continue;
        }
        // Input of 0 frames is the end: soxr then gives out what it holds.
        const std::int16_t* in = frames > 0 ? samples.data() : nullptr;
        std::size_t inLeft = frames;
        // One chunk can give more than one buffer of output: 8192 frames from 11025 to 44100 Hz
        // come to about 32768, twice what fits.
        for (;;) {
            std::size_t used = 0;
            std::size_t made = 0;
            if (soxr_process(resampler.get(), in, inLeft, &used, resampled.data(), kOutChunkFrames, &made) != nullptr)
                return kResHostIo;
            const KelResult put = made > 0 ? sink.put(resampled.data(), made) : kResOk;
            if (put != kResOk) return put;
            if (in != nullptr) {
                in += used * static_cast<std::size_t>(input.channels);
                inLeft -= used;
                // A full buffer can mean more is waiting, so the loop goes on even without input.
                // `in` stays non-null then, since null would tell soxr that the sound is over.
                if (inLeft == 0 && made < kOutChunkFrames) break;
            } else if (made == 0) {
                break;
            }
        }
        // Tested after the inner loop, so that the resampler is drained first.
        if (frames == 0) break;
    }
    const long size = std::ftell(out.file);
    if (size < 0 || static_cast<unsigned long>(size) > 0xFFFFFFFFul) return kResHostTooLarge;
    out.size = static_cast<std::uint32_t>(size);
    out.rate = outRate;
    out.frames = static_cast<std::uint32_t>(sink.frames());
    // Stereo at 16 bits is 2 × 2 = 4 bytes; at 44100 Hz that makes 44100 × 4 × 8 = 1411200 bits
    // per second.
    const std::uint32_t bytesPerFrame = static_cast<std::uint32_t>(input.channels) * static_cast<std::uint32_t>(bits / 8);
    out.bitRate = static_cast<std::uint32_t>(outRate) * bytesPerFrame * 8u;
    return kResOk;
}

}  // namespace hostkit
