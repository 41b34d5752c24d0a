#include "mpg123_core.h"

#include <mpg123.h>

#include <cstring>

#include "hostkit/core/host_results.h"
#include "hostkit/mpeg/mpeg_header.h"

namespace hostkit {

namespace {

constexpr int kOutputEncoding = MPG123_ENC_SIGNED_16;
constexpr unsigned kWholeHead = (1u << kMpegHeaderBytes) - 1;
// A host stream reads at most this much at once (its positions are 32-bit).
constexpr std::uint32_t kMaxReadBytes = 0xFFFFFFFFu;

// Once per process: a static's initialisation runs once even when threads
// race to it (and needs no std::call_once, which MinGW's win32 threads lack).
void InitLibrary() {
    static const int initialized = mpg123_init();
    (void)initialized;
}

}  // namespace

// The callbacks libmpg123 reads through: the caller's reader, with the
// position kept and the input's first bytes seen on their way.
struct Mpg123CoreReader {
    static ssize_t Read(void* self, void* buffer, std::size_t count) {
        Mpg123Core* core = static_cast<Mpg123Core*>(self);
        const ssize_t got = core->read_(core->self_, buffer, count);
        if (got <= 0) return got;
        const auto* bytes = static_cast<const std::uint8_t*>(buffer);
        for (std::uint64_t at = core->position_; at < kMpegHeaderBytes && at < core->position_ + static_cast<std::uint64_t>(got); ++at) {
            core->head_[at] = bytes[at - core->position_];
            core->headSeen_ |= 1u << at;
        }
        core->position_ += static_cast<std::uint64_t>(got);
        return got;
    }
    // Without the caller's seek function the input does not seek. (libmpg123
    // is given this one always: where its file offsets are wider than the
    // system's, as on 32-bit Windows, its wrapper calls the seek function
    // without looking whether there is one.)
    static off_t Seek(void* self, off_t offset, int whence) {
        Mpg123Core* core = static_cast<Mpg123Core*>(self);
        if (core->seek_ == nullptr) return -1;
        const off_t at = core->seek_(core->self_, offset, whence);
        if (at >= 0) core->position_ = static_cast<std::uint64_t>(at);
        return at;
    }
};

ssize_t ReadForDecoder(HostStream* stream, void* buffer, std::size_t count, KelResult& error) {
    const std::uint32_t ask = count > kMaxReadBytes ? kMaxReadBytes : static_cast<std::uint32_t>(count);
    std::uint32_t got = 0;
    const KelResult r = stream->Read(buffer, ask, &got);
    if (got > ask) got = ask;
    // A short read at the end of the data is the end, not an error.
    if (r != kResOk && r != kResEndOfData) {
        error = r;
        return -1;
    }
    return static_cast<ssize_t>(got);
}

Mpg123Core::~Mpg123Core() {
    close();
    if (handle_ != nullptr) mpg123_delete(handle_);
}

KelResult Mpg123Core::make() {
    close();
    rate_ = 0;
    channels_ = 0;
    change_ = FormatChange{};
    position_ = 0;
    headSeen_ = 0;
    pending_ = nullptr;
    pendingBytes_ = 0;
    framesEnd_ = 0;
    anyFrame_ = false;
    ended_ = false;
    skipped_.clear();
    // A fresh handle for every stream: a reused one reports no new format
    // when the next stream starts in the format the last one ended in, and
    // that stream's format would go unnoted.
    if (handle_ != nullptr) mpg123_delete(handle_);
    handle_ = nullptr;
    InitLibrary();
    int error = MPG123_OK;
    handle_ = mpg123_new(nullptr, &error);
    if (handle_ == nullptr) return kResOutOfMemory;
    // Every frame to its full length; the playback timeline drops the lead-in.
    // An info frame at the stream's start is skipped, not decoded, so that the
    // synthesis filter stands where libmpg123's gapless decoding has it. The
    // resync limit stays libmpg123's own, which mpg123 keeps too.
    mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    mpg123_param(handle_, MPG123_REMOVE_FLAGS, MPG123_IGNORE_INFOFRAME, 0.0);
    mpg123_param(handle_, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0.0);
    mpg123_format_none(handle_);
    const long* rates = nullptr;
    std::size_t count = 0;
    mpg123_rates(&rates, &count);
    for (std::size_t i = 0; i < count; ++i) mpg123_format(handle_, rates[i], MPG123_MONO | MPG123_STEREO, kOutputEncoding);
    return kResOk;
}

KelResult Mpg123Core::openReader(void* self, ReadFn read, SeekFn seek, std::uint64_t inputSize) {
    const KelResult r = make();
    if (r != kResOk) return r;
    self_ = self;
    read_ = read;
    seek_ = seek;
    inputSize_ = inputSize;
    if (seek == nullptr) mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_SEEKBUFFER, 0.0);
    if (mpg123_replace_reader_handle(handle_, Mpg123CoreReader::Read, Mpg123CoreReader::Seek, nullptr) != MPG123_OK ||
        mpg123_open_handle(handle_, this) != MPG123_OK) {
        mpg123_close(handle_);
        return kResHostIo;
    }
    open_ = true;
    return kResOk;
}

void Mpg123Core::close() {
    if (handle_ != nullptr && open_) mpg123_close(handle_);
    open_ = false;
}

bool Mpg123Core::noteFormat() {
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_getformat(handle_, &rate, &channels, &encoding) != MPG123_OK || encoding != kOutputEncoding) return false;
    if (rate_ == 0) {
        rate_ = rate;
        channels_ = channels;
        return true;
    }
    // One stream describes one format; a change part-way cannot be described.
    if (rate == rate_ && channels == channels_) return true;
    const off_t at = mpg123_framepos(handle_);
    change_ = FormatChange{at > 0 ? static_cast<std::uint64_t>(at) : 0, rate_, channels_, rate, channels};
    return false;
}

void Mpg123Core::noteFrame() {
    const off_t at = mpg123_framepos(handle_);
    mpg123_frameinfo info{};
    if (at < 0 || mpg123_info(handle_, &info) != MPG123_OK) return;
    const auto start = static_cast<std::uint64_t>(at);
    std::uint64_t expected = framesEnd_;
    if (!anyFrame_ && start > 0 && headSeen_ == kWholeHead) {
        // A whole frame before the first one decoded is the info frame
        // libmpg123 skips, no junk.
        MpegHeader first;
        if (ParseMpegHeader(head_, first) && first.frameBytes == start) expected = start;
    }
    if (start > expected) skipped_.push_back(SkippedStretch{expected, start - expected, SkippedStretch::Kind::Inside});
    framesEnd_ = start + static_cast<std::uint64_t>(info.framesize);
    anyFrame_ = true;
}

void Mpg123Core::noteEnd(SkippedStretch::Kind kind) {
    if (ended_) return;
    ended_ = true;
    // Data with no frame at all is no stretch of junk after frames.
    if (!anyFrame_) return;
    const std::uint64_t end = inputSize_ > position_ ? inputSize_ : position_;
    if (end > framesEnd_) skipped_.push_back(SkippedStretch{framesEnd_, end - framesEnd_, kind});
}

std::vector<SkippedStretch> Mpg123Core::takeSkipped() {
    std::vector<SkippedStretch> out;
    out.swap(skipped_);
    return out;
}

Mpg123Core::Step Mpg123Core::read(std::uint8_t* out, std::size_t size, std::size_t& done) {
    done = 0;
    if (!isOpen()) return Step::Broken;
    // Frame by frame, so that each frame's place in the input is known.
    while (done < size) {
        if (pendingBytes_ > 0) {
            const std::size_t n = pendingBytes_ < size - done ? pendingBytes_ : size - done;
            std::memcpy(out + done, pending_, n);
            pending_ += n;
            pendingBytes_ -= n;
            done += n;
            continue;
        }
        off_t frame = 0;
        unsigned char* audio = nullptr;
        std::size_t bytes = 0;
        const int e = mpg123_decode_frame(handle_, &frame, &audio, &bytes);
        switch (e) {
            case MPG123_OK:
                noteFrame();
                pending_ = audio;
                pendingBytes_ = audio != nullptr ? bytes : 0;
                break;
            case MPG123_NEW_FORMAT:
                if (!noteFormat()) return Step::Changed;
                break;
            case MPG123_DONE:
            case MPG123_NEED_MORE:
                noteEnd(SkippedStretch::Kind::AtEnd);
                return Step::Ended;
            default:
                // Where no frame header follows within the resync limit,
                // mpg123 ends the track; so does this.
                if (mpg123_errcode(handle_) == MPG123_RESYNC_FAIL) {
                    noteEnd(SkippedStretch::Kind::Unplayed);
                    return Step::Ended;
                }
                // A read that fails at the input's very end (a last frame
                // or header cut by it) is the end of the stream, as it is
                // for libmpg123 reading a file whose length it knows.
                if (mpg123_errcode(handle_) == MPG123_ERR_READER && position_ >= inputSize_) {
                    noteEnd(SkippedStretch::Kind::AtEnd);
                    return Step::Ended;
                }
                return Step::Broken;
        }
    }
    return Step::Decoded;
}

}  // namespace hostkit
