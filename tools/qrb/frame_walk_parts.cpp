#include "frame_walk_parts.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "frame_walk_stretch.h"
#include "hostkit/core/region_stream.h"
#include "hostkit/core/side_by_side.h"
#include "kel/ref.h"

namespace qrbtool {

namespace {

// The side-by-side walk: at most this many parts, each of at least this many
// bytes, so that a part's work outweighs starting a thread for it.
constexpr unsigned kMaxWalkParts = 8;
constexpr std::uint64_t kMinWalkPartBytes = std::uint64_t{4} * 1024 * 1024;

}  // namespace

FrameWalk WalkFramesInParts(const DataStreamOpener& openData, std::uint64_t dataSize, unsigned parts) {
    FrameWalk w = StartWalk(dataSize);
    if (w.examinedBytes == 0) return w;
    const auto examined = static_cast<std::uint32_t>(w.examinedBytes);
    parts = std::max(1u, std::min<unsigned>(parts, examined));
    // A stream per part; as many parts as streams could be opened.
    std::vector<KelRef<HostStream>> opened(parts);
    std::vector<KelRef<hostkit::RegionStream>> regions(parts);
    std::vector<HostStream*> streams;
    for (unsigned k = 0; k < parts; ++k) {
        opened[k] = openData();
        if (!opened[k]) break;
        streams.push_back(ExaminedStream(opened[k].get(), examined, regions[k]));
    }
    if (streams.empty()) return WalkFrames(nullptr, dataSize);
    parts = static_cast<unsigned>(streams.size());
    std::vector<WalkStretch> stretches(parts);
    for (unsigned k = 0; k < parts; ++k) {
        stretches[k].start = static_cast<std::uint32_t>(static_cast<std::uint64_t>(examined) * k / parts);
        stretches[k].limit = static_cast<std::uint64_t>(examined) * (k + 1) / parts;
    }
    // The first part on this thread, the others side by side with it. Room
    // for every part comes first: nothing may throw while threads run.
    std::vector<std::function<void()>> walks;
    walks.reserve(parts);
    for (unsigned k = 0; k < parts; ++k) walks.emplace_back([&streams, &stretches, k] { Walk(streams[k], stretches[k]); });
    hostkit::RunSideBySide(walks);
    for (const WalkStretch& s : stretches)
        if (!s.ok) return WalkFrames(streams[0], dataSize);

    // Join the parts in order. A part whose walk ended hands over to no one:
    // the one-pass walk ends there too.
    FrameTally tally = stretches[0].tally;
    for (unsigned k = 0; k + 1 < parts && stretches[k].handedOver; ++k) {
        const WalkStretch& next = stretches[k + 1];
        if (next.firstFound && next.firstFrame == stretches[k].handoverFrame) {
            tally.append(next.tally);
            continue;
        }
        // The next part began inside a frame, on bytes that looked like one:
        // go on from the frame this part handed over to, in one pass.
        WalkStretch rest;
        rest.start = stretches[k].handoverFrame;
        rest.limit = examined;
        Walk(streams[0], rest);
        tally.append(rest.tally);
        break;
    }
    FinishWalk(w, tally, streams[0], false);
    return w;
}

unsigned FrameWalkParts(std::uint64_t dataSize) {
    const unsigned cores = hostkit::ProcessorCount();
    const std::uint64_t bySize = std::max<std::uint64_t>(1, dataSize / kMinWalkPartBytes);
    return static_cast<unsigned>(std::min<std::uint64_t>({cores, kMaxWalkParts, bySize}));
}

}  // namespace qrbtool
