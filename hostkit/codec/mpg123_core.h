// The one libmpg123 decoding core of the host kit: every frame decoded to its
// full length (no gapless trimming; the playback timeline places the sound in
// it) but an info frame at the stream's start, which is skipped, as libmpg123
// skips it; 16-bit signed output, mono or stereo, and one format for the
// whole stream. The input comes through reader callbacks, as mpg123 reads a
// file, so that junk in the data is passed over exactly as mpg123 passes over
// it: libmpg123 resyncs on the next frame header within its resync limit
// (1024 bytes) and stops decoding where none follows within it. Each stretch
// it passed over is noted, frame by frame, with where it lies in the input.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "hostkit/core/decode_notes.h"
#include "kel/host_services.h"

struct mpg123_handle_struct;

namespace hostkit {

// Reads up to count bytes of stream for libmpg123's reader: what was read,
// 0 at the end; -1 when the stream fails, its code in error. A stream that
// claims more than it was asked for is taken at what was asked.
ssize_t ReadForDecoder(HostStream* stream, void* buffer, std::size_t count, KelResult& error);

class Mpg123Core {
public:
    using ReadFn = ssize_t (*)(void* self, void* buffer, std::size_t count);
    using SeekFn = off_t (*)(void* self, off_t offset, int whence);

    Mpg123Core() = default;
    ~Mpg123Core();
    Mpg123Core(const Mpg123Core&) = delete;
    Mpg123Core& operator=(const Mpg123Core&) = delete;

    // Starts a stream of inputSize bytes read through the callbacks, self
    // passed to each; offsets count from the input's first byte (position 0
    // of read and seek). Without a seek function the input is read once from
    // its start to its end, through libmpg123's own buffer (which lets it
    // look ahead, as it does in a file).
    KelResult openReader(void* self, ReadFn read, SeekFn seek, std::uint64_t inputSize);
    void close();
    bool isOpen() const { return handle_ != nullptr && open_; }

    enum class Step {
        Decoded,  // out holds what was decoded (maybe nothing yet)
        Ended,    // the stream is over (at its end, or where libmpg123 gave up resyncing)
        Broken,   // data the decoder cannot get past
        Changed,  // the format changed part-way, or is not one the host kit takes
    };
    // Decodes up to size bytes; done is what was filled.
    Step read(std::uint8_t* out, std::size_t size, std::size_t& done);

    long rate() const { return rate_; }
    int channels() const { return channels_; }

    // The stretches of the input passed over since the last call, with
    // offsets from the input's first byte; and the format change that
    // stopped decoding, when read returned Changed.
    std::vector<SkippedStretch> takeSkipped();
    const FormatChange& formatChange() const { return change_; }

private:
    friend struct Mpg123CoreReader;
    KelResult make();
    bool noteFormat();
    // Notes what lies between the last frame and the one just decoded.
    void noteFrame();
    // Notes what follows the last frame, once the stream is over.
    void noteEnd(SkippedStretch::Kind kind);

    mpg123_handle_struct* handle_ = nullptr;
    bool open_ = false;
    long rate_ = 0;
    int channels_ = 0;
    FormatChange change_{};

    // The caller's reader, which libmpg123 reaches through this core.
    void* self_ = nullptr;
    ReadFn read_ = nullptr;
    SeekFn seek_ = nullptr;
    std::uint64_t position_ = 0;
    std::uint64_t inputSize_ = 0;
    // The input's first bytes (a bit for each one seen), for the size of a
    // first frame libmpg123 skips.
    std::uint8_t head_[4] = {};
    unsigned headSeen_ = 0;

    // The decoded frame not yet handed out.
    const std::uint8_t* pending_ = nullptr;
    std::size_t pendingBytes_ = 0;
    // Where the last decoded frame ended in the input; whether there was one.
    std::uint64_t framesEnd_ = 0;
    bool anyFrame_ = false;
    bool ended_ = false;
    std::vector<SkippedStretch> skipped_;
};

}  // namespace hostkit
