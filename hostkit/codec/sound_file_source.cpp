/*
 * Opens a sound file through libsndfile, describes it as 16-bit PCM and hands out a stream that
 * decodes it on demand. openSound checks the limits first, then gathers cue points and the loop,
 * and last gives the open handle to the stream, which keeps the file open for as long as it lives.
 * Reads go through a cache of whole frames, and wider sounds are mixed down as that cache is
 * filled. The two free query functions open the file for themselves and close it on return.
 */
#include "sound_file_source.h"

#include <sndfile.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "hostkit/codec/flac_cue_sheet.h"
#include "hostkit/codec/sound_file_loops.h"
#include "hostkit/core/faults.h"
#include "hostkit/core/host_results.h"
#include "hostkit/core/sized_stream.h"
#include "sound_file_handle.h"

namespace hostkit {

namespace {

constexpr std::int32_t kPcmBits = 16;
constexpr std::uint32_t kCacheFrames = 4096;
constexpr std::int32_t kMaxChannels = 2;

// The file's samples as 16-bit native PCM, read through a small cache of
// frames; nothing more of the sound is held.
class SoundFileStream : public SizedReadStream {
public:
    // fileChannels: the file's channels, mixed down to two when more.
    SoundFileStream(std::unique_ptr<SoundFileHandle> handle, std::uint32_t frameBytes, std::uint32_t size,
                    int fileChannels)
        : SizedReadStream("SoundFileStream", size), handle_(std::move(handle)), file_(handle_->sound()),
          frameBytes_(frameBytes), cache_(static_cast<std::size_t>(kCacheFrames) * frameBytes),
          fileChannels_(fileChannels) {}

protected:
    // Copies piece by piece, refilling whenever the next byte lies outside the cache. In stereo
    // from the start of the file, 10 bytes at 16380 take 4 from the first 16384-byte window and 6
    // from the next. On failure got still counts the bytes already copied.
    KelResult readAt(std::uint8_t* out, std::uint32_t count, std::uint32_t& got) override {
        got = 0;
        while (got < count) {
            const std::uint32_t at = position() + got;
            const KelResult r = fill(at);
            if (r != kResOk) return r;
            const std::uint32_t offset = at - cacheStart_;
            const std::uint32_t piece = std::min(count - got, cacheBytes_ - offset);
            std::memcpy(out + got, cache_.data() + offset, piece);
            got += piece;
        }
        return kResOk;
    }

private:
    // Makes the cache hold the frame at the given byte position.
    KelResult fill(std::uint32_t at) {
        // The window is half-open, and its initial size of 0 makes the first read fill it.
        if (at >= cacheStart_ && at < cacheStart_ + cacheBytes_) return kResOk;
        // Rounds down to a whole frame, since libsndfile seeks by frames: with 4-byte frames, byte
        // 10 lies in frame 2, the cache then starts at byte 8, and readAt copies from offset 2.
        const sf_count_t frame = at / frameBytes_;
        if (sf_seek(file_, frame, SEEK_SET) < 0) return kResHostIo;
        sf_count_t got = 0;
        if (fileChannels_ <= kMaxChannels) {
            got = sf_readf_short(file_, reinterpret_cast<short*>(cache_.data()), kCacheFrames);
        } else {
            wide_.resize(static_cast<std::size_t>(kCacheFrames) * static_cast<std::size_t>(fileChannels_));
            got = sf_readf_short(file_, wide_.data(), kCacheFrames);
            auto* out = reinterpret_cast<std::int16_t*>(cache_.data());
            for (sf_count_t f = 0; f < got; ++f)
                MixDownToStereo(wide_.data() + f * fileChannels_, fileChannels_, out + f * kMaxChannels);
        }
        // Getting no frames is an error here, not an end: readAt could otherwise never reach its
        // count.
        if (got <= 0) return kResHostIo;
        cacheStart_ = static_cast<std::uint32_t>(frame) * frameBytes_;
        cacheBytes_ = static_cast<std::uint32_t>(got) * frameBytes_;
        return kResOk;
    }

    // Owns the sound that file_ points into; it must stay declared before file_, which is
    // initialised from it.
    std::unique_ptr<SoundFileHandle> handle_;
    SNDFILE* file_;
    std::uint32_t frameBytes_;
    std::vector<std::uint8_t> cache_;
    std::uint32_t cacheStart_ = 0;
    std::uint32_t cacheBytes_ = 0;
    int fileChannels_;
    // Holds frames at the file's full width before mixing; stays empty for one or two channels.
    std::vector<short> wide_;
};

// Cue points with names as libsndfile reports them (AIFF markers and others).
void ReadLibraryCues(SNDFILE* file, std::vector<SourceAnchor>& anchors) {
    std::uint32_t count = 0;
    if (sf_command(file, SFC_GET_CUE_COUNT, &count, sizeof(count)) == SF_FALSE || count == 0) return;
    // SF_CUES has a fixed array of points built in; room for count more makes the block large
    // enough whatever the count.
    std::vector<std::uint8_t> storage(sizeof(SF_CUES) + static_cast<std::size_t>(count) * sizeof(SF_CUE_POINT));
    auto* cues = reinterpret_cast<SF_CUES*>(storage.data());
    if (sf_command(file, SFC_GET_CUE, cues, static_cast<int>(storage.size())) == SF_FALSE) return;
    for (std::uint32_t i = 0; i < cues->cue_count && i < count; ++i) {
        SourceAnchor anchor;
        anchor.frame = static_cast<std::int32_t>(cues->cue_points[i].sample_offset);
        // A name that fills its whole field may have no terminator, so the length is bounded by
        // the field.
        anchor.label.assign(cues->cue_points[i].name, strnlen(cues->cue_points[i].name, sizeof(cues->cue_points[i].name)));
        anchors.push_back(anchor);
    }
}

}  // namespace

int SoundFileChannels(const std::string& path) {
    SF_INFO info{};
    SoundFileHandle handle;
    return handle.open(path, SFM_READ, info) ? info.channels : 0;
}

std::string SoundFileReadError(const std::string& path) {
    SF_INFO info{};
    SoundFileHandle handle;
    if (handle.open(path, SFM_READ, info)) return std::string();
    // No stream means the system refused the file and errno holds the reason; otherwise the file
    // opened and libsndfile rejected its content.
    if (handle.file() == nullptr) return std::strerror(errno);
    return sf_strerror(nullptr);
}

// Needs at least two channels. The weights add up to one after scaling, so no clipping is needed:
// with 6 channels all at 30000, shared is 60000, scale is 1/3 and each side gets 30000. Two
// channels pass through unchanged.
void MixDownToStereo(const std::int16_t* in, int channels, std::int16_t* out) {
    constexpr double kOtherWeight = 0.5;
    const int others = channels - kMaxChannels;
    const double scale = 1.0 / (1.0 + kOtherWeight * others);
    double shared = 0;
    for (int c = kMaxChannels; c < channels; ++c) shared += kOtherWeight * in[c];
    out[0] = static_cast<std::int16_t>(std::lround((in[0] + shared) * scale));
    out[1] = static_cast<std::int16_t>(std::lround((in[1] + shared) * scale));
}

KelResult SoundFileSource::openSound(SoundFormatRecord& d, KelRef<HostStream>& stream, std::vector<SourceAnchor>& anchors) {
    SF_INFO info{};
    auto handle = std::make_unique<SoundFileHandle>();
    // A file that cannot be opened and one libsndfile cannot read give the same result;
    // SoundFileReadError tells them apart.
    if (!handle->open(path_, SFM_READ, info)) return kResHostNotFound;
    SNDFILE* file = handle->sound();
    const bool mixed = mix_ && info.channels > kMaxChannels;
    const int channels = mixed ? kMaxChannels : info.channels;
    const std::uint32_t frameBytes = 2u * static_cast<std::uint32_t>(channels);
    // The whole sound must fit in 2^31 - 1 bytes, in stereo 536870911 frames. The narrowing casts
    // of frame counts and byte sizes below rely on this check coming first.
    if (channels <= 0 || channels > kMaxChannels || info.samplerate <= 0 || info.frames < 0 ||
        static_cast<std::uint64_t>(info.frames) * frameBytes > 0x7FFFFFFFu)
        return kResHostBadFormat;
    // WAV labels live in chunks libsndfile does not report; read them
    // directly. A FLAC file's cue points are its cue sheet's tracks.
    const int type = info.format & SF_FORMAT_TYPEMASK;
    FlacCueSheet sheet;
    if (type == SF_FORMAT_FLAC && ReadFlacCueSheet(path_, sheet)) {
        // A track at or past the last frame's end has no frame to mark and is skipped.
        for (const FlacCueTrack& t : sheet.tracks)
            if (t.offset < static_cast<std::uint64_t>(info.frames))
                anchors.push_back(SourceAnchor{static_cast<std::int32_t>(t.offset), t.title});
        cueSheetComment_ = sheet.commentText;
    } else if (type != SF_FORMAT_WAV || !ReadWavCues(path_, anchors)) {
        ReadLibraryCues(file, anchors);
    }
    // The end is exclusive, so a loop may end exactly at the frame count; one that reaches further
    // is dropped whole.
    SoundLoop loop;
    // libsndfile leaves an AIFF sustain loop's markers out of the cue points.
    const bool looped = ReadSoundFileLoop(file, loop) && loop.end <= static_cast<std::uint64_t>(info.frames);
    d = SoundFormatRecord{};
    d.dataSize = static_cast<std::uint32_t>(info.frames) * frameBytes;
    d.dataExtent = d.dataSize;
    d.frameCount = static_cast<std::int32_t>(info.frames);
    d.frameTotal = static_cast<std::uint32_t>(info.frames);
    d.sampleRate = info.samplerate;
    d.bytesPerSecond = static_cast<std::uint32_t>(info.samplerate) * frameBytes;
    d.bitsPerSample = kPcmBits;
    d.bytesPerSample = 2;
    d.channels = channels;
    d.bytesPerFrame = static_cast<std::int32_t>(frameBytes);
    // Byte positions cannot overflow, as the loop ends within the sound: in stereo, frames 100 to
    // 300 become bytes 400 to 1200.
    if (looped) {
        d.loopStartFrames = loop.start;
        d.loopEndFrames = loop.end;
        d.loopStartBytes = loop.start * frameBytes;
        d.loopEndBytes = loop.end * frameBytes;
    }
    // The stream gets the width of the delivered frame but the file's own channel count: a mixed
    // 6-channel file has 4-byte frames here, yet is read 6 samples at a time.
    stream.adopt(new SoundFileStream(std::move(handle), frameBytes, d.dataSize, info.channels));
    return kResOk;
}

}  // namespace hostkit
