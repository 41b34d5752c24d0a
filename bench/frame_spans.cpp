/*
 * Walks a stream's MPEG frames once to total or list them, and maps a decoded offset back to its
 * frame. WalkFrames and ListFrames both go through Walk, which rewinds first, so calls don't
 * depend on where the stream stood; PlaceOf needs only the list.
 */
#include "frame_spans.h"

#include "module/bitstream/bit_reader.h"
#include "module/bitstream/mpeg_frame.h"
#include "module/bitstream/mpeg_frame_walk.h"

namespace qrbbench {

namespace {

constexpr std::uint32_t kBitsPerByte = 8;

// The walk, handing each frame's header to onFrame.
template <typename OnFrame>
void Walk(HostStream* stream, OnFrame&& onFrame) {
    // When the rewind fails onFrame is not called, so callers return zero totals or an empty list.
    if (stream->SetPosition(0) != kResOk) return;
    CQrbBitReader reader(stream);
    MpegFrameHeader header{};
    WalkMpegFrames(reader, header, [&onFrame](const MpegFrameHeader& frame) {
        onFrame(frame);
        return true;
    });
}

}  // namespace

WalkResult WalkFrames(HostStream* stream) {
    WalkResult result;
    Walk(stream, [&result](const MpegFrameHeader& header) {
        ++result.frames;
        result.decodedBytes += DecodedFrameBytes(header);
    });
    return result;
}

std::vector<FrameSpan> ListFrames(HostStream* stream) {
    std::vector<FrameSpan> frames;
    Walk(stream, [&frames](const MpegFrameHeader& header) {
        frames.push_back(FrameSpan{header.frameStartBit / kBitsPerByte, DecodedFrameBytes(header)});
    });
    return frames;
}

FramePlace PlaceOf(const std::vector<FrameSpan>& frames, std::uint64_t offset) {
    std::uint64_t before = 0;
    for (const FrameSpan& frame : frames) {
        // With frames of 4608 bytes, offset 5000 skips the first and lands 392 bytes into the
        // second.
        if (offset < before + frame.decodedBytes)
            return FramePlace{true, frame.startByte, static_cast<std::uint32_t>(offset - before)};
        before += frame.decodedBytes;
    }
    return FramePlace{};
}

}  // namespace qrbbench
