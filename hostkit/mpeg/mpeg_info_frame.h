// An info frame for Layer III data that has none: an "Info" tag with the
// frame and byte counts and encoder information in LAME's layout (encoder
// delay and padding among it), so that a gapless decoder gives back exactly
// the encoded sample frames.
#pragma once

#include <cstdint>
#include <cstdio>

#include "hostkit/mpeg/info_frame_record.h"
#include "hostkit/mpeg/mpeg_header.h"
#include "kel/host_services.h"

namespace hostkit {

struct InfoFrameFacts {
    int encoderDelay = 0;
    int encoderPadding = 0;
    int lowpassHz = 0;
    int bitRateKbps = 0;        // the audio frames' bit rate
    const char* version = "";   // the encoder's version, as "3.100"
};

// Puts an info frame before the MPEG frames of file (a temporary file, read
// and written) and replaces file with a new temporary file that holds both;
// the old one is closed. On failure file is left as it was.
KelResult PutInfoFrameFirst(std::FILE*& file, const InfoFrameFacts& facts);

// Where the fields of an info frame lie, as libmpg123 finds them: an "Info"
// or "Xing" tag after zeroed side information, then the fields its flags
// name. Offsets count from the frame's first byte; 0 where a field is absent
// or the frame ends before it.
struct InfoFrameLayout {
    // What it records; record.present when the frame is an info frame.
    InfoFrameRecord record;
    std::uint32_t flags = 0;
    std::uint32_t framesAt = 0;
    std::uint32_t bytesAt = 0;
    // Where encoder information (a LAME tag) would begin after the fields
    // the flags name, when they all fit.
    std::uint32_t encoderAt = 0;
    // The bytes of every frame (this one's included), where the flags name them.
    std::uint32_t bytes = 0;
    // The music length (every frame's bytes, this one's included), where
    // the frame holds the whole LAME tag.
    bool recordsMusicLength = false;
    std::uint32_t musicLength = 0;
};

inline constexpr std::uint32_t kInfoFlagFrames = 0x1;
inline constexpr std::uint32_t kInfoFlagBytes = 0x2;
inline constexpr std::uint32_t kInfoFlagToc = 0x4;
inline constexpr std::uint32_t kInfoFlagQuality = 0x8;
// The bytes of a LAME tag.
inline constexpr std::uint32_t kLameTagBytes = 36;

// The layout of the frame (frameBytes as h gives them) whose header is h.
InfoFrameLayout LocateInfoFrame(const std::uint8_t* frame, const MpegHeader& h);

// What an info frame should record of the frames it heads.
struct InfoFrameCounts {
    std::uint32_t frames = 0;   // after the info frame
    std::uint32_t bytes = 0;    // of every frame, the info frame included
    std::uint32_t padding = 0;  // the encoder's, in sample frames
};

// Writes counts into the info frame at frame (a whole frame): the frame and
// byte counts where its flags say they are there, and in a LAME tag the
// padding, the music length and the tag's own checksum. The tag's checksum of
// the music, the table of contents and the encoder delay stay as they are.
// False when frame is no info frame.
bool RecountInfoFrame(std::uint8_t* frame, const InfoFrameCounts& counts);

}  // namespace hostkit
