// The walk over the MPEG frames of a stream as the decompressor's seek makes
// it, and the decoded size of a frame it counts offsets in. The tool, the
// benchmarks and the fuzz targets walk with the same loop.
#pragma once

#include <cstdint>

#include "bit_reader.h"
#include "kel/result.h"
#include "mpeg_frame.h"

// Decoded bytes of a located frame in 16-bit samples: one channel when its
// channel mode is single channel, two otherwise.
std::uint32_t DecodedFrameBytes(const MpegFrameHeader& header);

// From the reader's position: LocateFrame, hand the frame's header to
// onFrame, jump to the next frame; again until onFrame returns false
// (kResOk) or no further frame is found (LocateFrame's result). The jump
// lands where LocateFrame has just confirmed a sync word, so its result is
// not asked for; it is made for the last frame too, before the walk ends.
template <typename OnFrame>
KelResult WalkMpegFrames(CQrbBitReader& reader, MpegFrameHeader& header, OnFrame&& onFrame) {
    for (;;) {
        const KelResult r = LocateFrame(reader, header);
        if (r != kResOk) return r;
        const bool walkOn = onFrame(static_cast<const MpegFrameHeader&>(header));
        reader.SeekBit(header.nextFrameBit);
        if (!walkOn) return kResOk;
    }
}
