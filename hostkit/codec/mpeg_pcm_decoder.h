// A streaming decoder that reads the MPEG audio frames of QRB data from a
// host stream and yields 16-bit signed native-order PCM on the playback
// timeline: sample frame 0 is the sound's first, and the output stops where
// the sound ends (see playback_timeline.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "hostkit/mpeg/playback_timeline.h"
#include "kel/host_services.h"
#include "mpg123_core.h"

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
    bool hasFormat() const { return core_.rate() != 0; }
    long rate() const { return core_.rate(); }
    int channels() const { return core_.channels(); }

private:
    friend struct MpegSourceAccess;
    KelResult decode(std::uint8_t* out, std::size_t size, std::size_t& done);

    Mpg123Core core_;
    PlaybackTimeline timeline_;
    HostStream* source_ = nullptr;
    KelResult sourceError_ = kResOk;
    bool ended_ = false;
    // Where the decoder stands, in decoded bytes of the timeline's count.
    std::uint64_t position_ = 0;
};

}  // namespace hostkit
