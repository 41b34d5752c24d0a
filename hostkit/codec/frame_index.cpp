/*
 * Walks MPEG data from header to header, counting frames and noting the offsets where a decoder
 * may start. The data passes through a sliding window, so memory stays the same however long it
 * is. The walk stops at the end or at the first header that breaks the pattern, and the index is
 * marked uniform only if whole frames filled the data exactly.
 */
#include "frame_index.h"

#include <cstring>

#include "hostkit/mpeg/mpeg_header.h"

namespace hostkit {

namespace {

constexpr std::uint32_t kReadBytes = 65536;

bool SameKind(const MpegHeader& a, const PlaybackTimeline& t) {
    return a.version == t.version && a.layer == t.layer && a.sampleRate == t.sampleRate &&
           static_cast<std::uint32_t>(a.channels) == t.channels && a.samplesPerFrame == t.samplesPerFrame;
}

}  // namespace

KelResult IndexFrames(HostStream* data, const PlaybackTimeline& timeline, FrameIndex& out) {
    out = FrameIndex{};
    if (!timeline.hasFrames || timeline.samplesPerFrame == 0) return kResOk;
    out.firstDecoded = timeline.decoderStart / timeline.samplesPerFrame;
    // At least 1, because it divides below.
    out.cycle = timeline.filterCycleFrames > 0 ? timeline.filterCycleFrames : 1;
    KelResult r = data->SetPosition(0);
    if (r != kResOk) return r;
    // A window of the data: bytes [base, base + held) of it.
    std::vector<std::uint8_t> window(kReadBytes + kMpegHeaderBytes);
    std::uint64_t base = 0;
    std::uint32_t held = 0;
    std::uint64_t next = 0;  // where the next frame begins
    bool ended = false;
    bool uniform = true;
    for (;;) {
        // The next header whole in the window, or the data's end.
        while (!ended && next + kMpegHeaderBytes > base + held) {
            const std::uint64_t keepFrom = next < base + held ? next : base + held;
            // At most three bytes of a split header are kept, so a full read still fits the
            // window.
            const auto kept = static_cast<std::uint32_t>(base + held - keepFrom);
            std::memmove(window.data(), window.data() + (keepFrom - base), kept);
            base = keepFrom;
            held = kept;
            std::uint32_t n = 0;
            r = data->Read(window.data() + held, kReadBytes, &n);
            if (n > kReadBytes) n = kReadBytes;
            if (r != kResOk && r != kResEndOfData) return r;
            // Bytes that arrive together with the end-of-data result still count.
            if (r == kResEndOfData || n == 0) ended = true;
            if (next > base + held + n) {
                // The frame's body goes past this block: drop the block.
                base += held + n;
                held = 0;
            } else {
                held += n;
            }
        }
        const std::uint64_t end = base + held;
        if (next + kMpegHeaderBytes > end) {
            out.dataBytes = end;
            // Whole frames to the last byte, and nothing after the last one.
            uniform = uniform && ended && next == end;
            break;
        }
        MpegHeader h;
        if (!ParseMpegHeader(window.data() + (next - base), h) || h.frameBytes == 0 || !SameKind(h, timeline)) {
            uniform = false;
            break;
        }
        // With firstDecoded 2 and cycle 3, frames 2, 5 and 8 are noted.
        if (out.frames >= out.firstDecoded && (out.frames - out.firstDecoded) % out.cycle == 0) {
            // Offsets are kept in 32 bits, so a start beyond that range ends the walk.
            if (next > UINT32_MAX) {
                uniform = false;
                break;
            }
            out.restartOffsets.push_back(static_cast<std::uint32_t>(next));
        }
        ++out.frames;
        next += h.frameBytes;
    }
    out.uniform = uniform && out.frames > 0;
    if (!out.uniform) out.restartOffsets.clear();
    return kResOk;
}

}  // namespace hostkit
