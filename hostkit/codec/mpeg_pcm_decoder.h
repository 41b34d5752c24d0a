// A streaming libmpg123 decoder that reads MPEG audio frames from a host
// stream and yields 16-bit signed native-order PCM. Gapless decoding is on:
// when the data starts with an encoder info frame that records delay and
// padding, the output is exactly the encoded sample frames.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kel/host_services.h"

struct mpg123_handle_struct;

namespace hostkit {

class MpegPcmDecoder {
public:
    MpegPcmDecoder() = default;
    ~MpegPcmDecoder();
    MpegPcmDecoder(const MpegPcmDecoder&) = delete;
    MpegPcmDecoder& operator=(const MpegPcmDecoder&) = delete;

    // Starts decoding source from its position 0.
    KelResult open(HostStream* source);
    void close();

    // Fills up to size bytes; `done` is what was filled. `ended` is set when
    // the decoder has nothing more. A format change after the first format
    // fails with kResHostBadFormat; a failing source read with its code.
    KelResult read(std::uint8_t* out, std::size_t size, std::size_t& done, bool& ended);

    // The output format, known once the first frame has been decoded.
    bool hasFormat() const { return rate_ != 0; }
    long rate() const { return rate_; }
    int channels() const { return channels_; }

private:
    friend struct MpegSourceAccess;
    KelResult noteFormat();

    mpg123_handle_struct* handle_ = nullptr;
    HostStream* source_ = nullptr;
    KelResult sourceError_ = kResOk;
    bool ended_ = false;
    long rate_ = 0;
    int channels_ = 0;
};

}  // namespace hostkit
