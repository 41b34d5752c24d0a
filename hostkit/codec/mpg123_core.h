// The one libmpg123 decoding core of the host kit: every frame decoded to its
// full length (no gapless trimming; the playback timeline places the sound in
// it) but an info frame at the stream's start, which is skipped, as libmpg123
// skips it; 16-bit signed output, mono or
// stereo, and one format for the whole stream. The input comes either by
// feeding blocks or through reader callbacks.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "kel/host_services.h"

struct mpg123_handle_struct;

namespace hostkit {

class Mpg123Core {
public:
    using ReadFn = ssize_t (*)(void* self, void* buffer, std::size_t count);
    using SeekFn = off_t (*)(void* self, off_t offset, int whence);

    Mpg123Core() = default;
    ~Mpg123Core();
    Mpg123Core(const Mpg123Core&) = delete;
    Mpg123Core& operator=(const Mpg123Core&) = delete;

    // Starts a stream fed block by block.
    KelResult openFeed();
    // Starts a stream read through the callbacks, self passed to each.
    KelResult openReader(void* self, ReadFn read, SeekFn seek);
    void close();
    bool isOpen() const { return handle_ != nullptr && open_; }

    // Gives the decoder the next block of a fed stream.
    KelResult feed(const std::uint8_t* data, std::size_t size);

    enum class Step {
        Decoded,   // out holds what was decoded (maybe nothing yet)
        NeedMore,  // a fed stream needs the next block
        Ended,     // the stream is over
        Broken,    // data the decoder cannot get past
        Changed,   // the format changed part-way, or is not one the host kit takes
    };
    // Decodes up to size bytes; done is what was filled.
    Step read(std::uint8_t* out, std::size_t size, std::size_t& done);

    long rate() const { return rate_; }
    int channels() const { return channels_; }

private:
    KelResult make();
    bool noteFormat();

    mpg123_handle_struct* handle_ = nullptr;
    bool open_ = false;
    long rate_ = 0;
    int channels_ = 0;
};

}  // namespace hostkit
