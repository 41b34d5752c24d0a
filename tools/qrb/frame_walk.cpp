/*
 * Runs the one-pass walk as a single stretch over all the examined bytes, then lets FinishWalk
 * settle how it ends.
 */
#include "frame_walk.h"

#include "frame_walk_stretch.h"
#include "hostkit/core/region_stream.h"
#include "kel/ref.h"

namespace qrbtool {

FrameWalk WalkFrames(HostStream* dataStream, std::uint64_t dataSize, const FrameCallback& each,
                     const WalkOptions& options) {
    FrameWalk w = StartWalk(dataSize);
    if (dataStream == nullptr || w.examinedBytes == 0) return w;
    const auto examined = static_cast<std::uint32_t>(w.examinedBytes);
    // Declared out here because walked may point to the region it holds, which FinishWalk still
    // reads after the walk.
    KelRef<hostkit::RegionStream> region;
    HostStream* walked = ExaminedStream(dataStream, examined, region);
    WalkStretch all(&each);
    all.limit = examined;
    all.framesBeforeJunk = options.framesBeforeJunk;
    Walk(walked, all);
    if (!all.ok) return w;
    FinishWalk(w, all.tally, walked, options.framesBeforeJunk);
    return w;
}

}  // namespace qrbtool
