/*
 * Words the reason a frame is suspect and takes such frames out of a walk's summary. Each one
 * lowers the totals and is cut from the run that holds it, and the average bit rate is noted again
 * after the last.
 */
#include "qrb/suspect_frame.h"

#include <cmath>

#include "qrb/frame_walk_stretch.h"

namespace qrbtool {

namespace {

// The run of `runs` that holds [at, at + size) split around it.
void CutOut(std::vector<FrameInfo>& runs, std::uint32_t at, std::uint32_t size) {
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const FrameInfo r = runs[i];
        if (at < r.offset || at + size > r.offset + r.size) continue;
        std::vector<FrameInfo> pieces;
        if (at > r.offset) pieces.push_back(FrameInfo{r.offset, at - r.offset});
        // A run of 100 bytes at 1000 that loses 20 at 1040 leaves 40 at 1000 and 40 at 1060; a
        // frame that fills its run leaves nothing.
        if (at + size < r.offset + r.size) pieces.push_back(FrameInfo{at + size, r.offset + r.size - at - size});
        runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(i));
        runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(i), pieces.begin(), pieces.end());
        return;
    }
}

}  // namespace

std::string SuspectReason(const SuspectFrame& frame) {
    if (frame.refused) return "refused by the decoder";
    return "decodes " + std::to_string(static_cast<long long>(std::floor(frame.louder))) +
           " times louder than its neighbours";
}

void LeaveOutFrames(FrameWalk& w, const std::vector<SuspectFrame>& suspects) {
    for (const SuspectFrame& s : suspects) {
        if (w.frames == 0) break;
        --w.frames;
        w.frameBytes -= s.size;
        w.samplesPerChannel -= s.samples;
        // Without a rate there is no duration to work out, and the division must not happen.
        if (s.sampleRate > 0) w.durationSeconds -= static_cast<double>(s.samples) / s.sampleRate;
        CutOut(w.runs, s.offset, s.size);
    }
    NoteAverageBitRate(w);
}

}  // namespace qrbtool
