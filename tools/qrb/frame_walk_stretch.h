// The pieces of a frame walk that the walk in one pass and the walk in
// parts share: one stretch walked with the module's bit reader and frame
// locator, the bytes a walk examines, and the walk's ending.
#pragma once

#include <cstdint>

#include "frame_tally.h"
#include "frame_walk.h"
#include "hostkit/core/region_stream.h"
#include "kel/host_services.h"
#include "kel/ref.h"

namespace qrbtool {

// One stretch of the walk: from `start`, frame after frame, until a frame
// is located at or past `limit`. That frame is not counted; it is where the
// walk hands over.
struct WalkStretch {
    std::uint32_t start = 0;
    std::uint64_t limit = 0;
    explicit WalkStretch(const FrameCallback* each = nullptr) : tally(each) {}
    FrameTally tally;
    bool ok = false;             // the stream could be positioned
    bool firstFound = false;     // the first frame located from start
    std::uint32_t firstFrame = 0;
    bool handedOver = false;     // a frame was located at or past limit
    std::uint32_t handoverFrame = 0;
};

// Walks the stretch s of stream, frame after frame from s.start.
void Walk(HostStream* stream, WalkStretch& s);
// What a walk needs before it starts: the bytes it may examine.
FrameWalk StartWalk(std::uint64_t dataSize);
// The examined bytes of dataStream: the stream itself when that is all it
// holds, else a region of it (kept in region).
HostStream* ExaminedStream(HostStream* dataStream, std::uint32_t examined, KelRef<hostkit::RegionStream>& region);
// The walk's ending: the frame where it stopped, confirmed by nothing that
// follows it, and the bytes around the frames.
void FinishWalk(FrameWalk& w, FrameTally& tally, HostStream* walked);
// The average bit rate of the walk's frames from their bytes and duration.
void NoteAverageBitRate(FrameWalk& w);

}  // namespace qrbtool
