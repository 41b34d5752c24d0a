// PCM to MPEG audio with LAME, constant bit rate, spooled to a temporary
// file whose first frame is LAME's info frame (encoder delay and padding),
// so that a gapless decoder gives back exactly the encoded sample frames.
#include <lame/lame.h>
#include <mpg123.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include "conversion_encoders.h"
#include "hostkit/core/file_open.h"
#include "hostkit/core/host_results.h"
#include "hostkit/core/temporary_file.h"
#include "hostkit/mpeg/mpeg_bit_rates.h"
#include "hostkit/mpeg/mpeg_info_frame.h"
#include "pcm_reader.h"

namespace hostkit {

namespace {

constexpr std::uint32_t kChunkFrames = 8192;
// LAME's bound on the output of one encode call: 1.25 × samples + 7200.
std::size_t Mp3BufferBytes(std::uint32_t frames) { return frames + frames / 4 + 7200; }
constexpr std::size_t kTagBufferBytes = 8192;

struct LameDeleter {
    void operator()(lame_global_flags* gf) const { lame_close(gf); }
};

// kResOk, or the failure of the write to the temporary file.
KelResult WriteAll(std::FILE* file, const unsigned char* data, int size) {
    const int error = size <= 0 ? 0 : WriteToCFile(file, data, static_cast<std::size_t>(size));
    return error == 0 ? kResOk : TemporaryFileFailure(error);
}

// The sample frames a gapless decoder gives for the MPEG data in file.
KelResult DecodedFrames(std::FILE* file, std::uint32_t& frames) {
    std::fflush(file);
    int err = MPG123_OK;
    mpg123_handle* h = mpg123_new(nullptr, &err);
    if (h == nullptr) return kResOutOfMemory;
    KelResult r = kResHostIo;
    if (mpg123_param(h, MPG123_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0) == MPG123_OK &&
        mpg123_open_fd(h, fileno(file)) == MPG123_OK) {
        if (mpg123_scan(h) == MPG123_OK) {
            const off_t length = mpg123_length(h);
            if (length >= 0) {
                frames = static_cast<std::uint32_t>(length);
                r = kResOk;
            }
        }
        mpg123_close(h);
    }
    mpg123_delete(h);
    return r;
}

}  // namespace

KelResult EncodeMpeg(const PcmInput& input, std::int32_t outRate, std::int32_t kbps, EncodedOutput& out) {
    // Only the bit rates of the MPEG table for the rate; LAME would quietly choose another.
    const std::vector<int> allowed = EncodableMpegBitRates(outRate);
    if (std::find(allowed.begin(), allowed.end(), kbps) == allowed.end()) return kResBadParameter;
    std::unique_ptr<lame_global_flags, LameDeleter> gf(lame_init());
    if (!gf) return kResOutOfMemory;
    lame_set_in_samplerate(gf.get(), input.rate);
    lame_set_num_channels(gf.get(), input.channels);
    lame_set_out_samplerate(gf.get(), outRate);
    lame_set_mode(gf.get(), input.channels == 1 ? MONO : JOINT_STEREO);
    lame_set_VBR(gf.get(), vbr_off);
    lame_set_brate(gf.get(), kbps);
    lame_set_bWriteVbrTag(gf.get(), 1);
    // The encoder quality stays LAME's default, the one its command line uses.
    if (lame_init_params(gf.get()) < 0) return kResHostBadFormat;

    out.file = OpenTemporaryFile();
    if (out.file == nullptr) return TemporaryFileFailure(errno);
    PcmReader reader(input);
    std::vector<std::int16_t> samples;
    std::vector<unsigned char> mp3(Mp3BufferBytes(kChunkFrames));
    for (;;) {
        std::uint32_t frames = 0;
        const KelResult r = reader.read(samples, kChunkFrames, frames);
        if (r != kResOk) return r;
        if (frames == 0) break;
        const int n = input.channels == 1
                          ? lame_encode_buffer(gf.get(), samples.data(), samples.data(), static_cast<int>(frames),
                                               mp3.data(), static_cast<int>(mp3.size()))
                          : lame_encode_buffer_interleaved(gf.get(), samples.data(), static_cast<int>(frames),
                                                           mp3.data(), static_cast<int>(mp3.size()));
        if (n < 0) return kResHostIo;
        const KelResult written = WriteAll(out.file, mp3.data(), n);
        if (written != kResOk) return written;
    }
    const int tail = lame_encode_flush(gf.get(), mp3.data(), static_cast<int>(mp3.size()));
    if (tail < 0) return kResHostIo;
    const KelResult written = WriteAll(out.file, mp3.data(), tail);
    if (written != kResOk) return written;

    // The info frame LAME reserved at the start now gets its final contents.
    // Where its frames are too small to hold it, LAME reserves none and
    // writes none: then one at a bit rate that holds it goes before them.
    unsigned char tag[kTagBufferBytes];
    const std::size_t tagBytes = lame_get_lametag_frame(gf.get(), tag, sizeof(tag));
    if (tagBytes > sizeof(tag)) return kResHostIo;
    if (tagBytes == 0) {
        InfoFrameFacts facts;
        facts.encoderDelay = lame_get_encoder_delay(gf.get());
        facts.encoderPadding = lame_get_encoder_padding(gf.get());
        facts.lowpassHz = lame_get_lowpassfreq(gf.get());
        facts.bitRateKbps = kbps;
        facts.version = get_lame_short_version();
        const KelResult r = PutInfoFrameFirst(out.file, facts);  // replaces out.file
        if (r != kResOk) return r;
    } else if (std::fseek(out.file, 0, SEEK_SET) != 0) {
        return TemporaryFileFailure(errno);
    } else {
        const KelResult tagWritten = WriteAll(out.file, tag, static_cast<int>(tagBytes));
        if (tagWritten != kResOk) return tagWritten;
    }
    if (std::fseek(out.file, 0, SEEK_END) != 0) return TemporaryFileFailure(errno);
    const long size = std::ftell(out.file);
    if (size < 0 || static_cast<unsigned long>(size) > 0xFFFFFFFFul) return kResHostTooLarge;
    out.size = static_cast<std::uint32_t>(size);
    out.rate = lame_get_out_samplerate(gf.get());
    out.bitRate = static_cast<std::uint32_t>(lame_get_brate(gf.get())) * 1000u;
    // No samples are an empty sound, whatever LAME flushes.
    if (out.rate == input.rate || reader.framesRead() == 0) {
        out.frames = reader.framesRead();
        return kResOk;
    }
    // Resampled inside LAME: the source's length at the new rate, where the
    // decoder gives that much (LAME's resampler gives a few frames more for
    // the shortest sounds).
    const KelResult r = DecodedFrames(out.file, out.frames);
    if (r != kResOk) return r;
    const std::uint64_t inFrames = reader.framesRead();
    const std::uint64_t atRate = (inFrames * static_cast<std::uint64_t>(out.rate) + static_cast<std::uint64_t>(input.rate) - 1) /
                                 static_cast<std::uint64_t>(input.rate);
    if (atRate < out.frames) out.frames = static_cast<std::uint32_t>(atRate);
    return kResOk;
}

}  // namespace hostkit
