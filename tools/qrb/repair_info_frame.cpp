/*
 * Makes the info frame at the head of repaired data agree with the frames that are kept. The first
 * frame is read again from the damaged file, its counts are rewritten in a copy, and the copy is
 * parsed again, so that the reported sound length comes from the bytes to be written. The frame is
 * handed back only when the copy differs from the original, together with one line that says what
 * changed.
 */
#include "repair_info_frame.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "hostkit/mpeg/mpeg_info_frame.h"
#include "hostkit/mpeg/playback_timeline.h"
#include "tool_error.h"

namespace qrbtool {

namespace {

// Only the first change gets the opening words, later ones a comma: "the info frame's frame count
// 100 is now 94, byte count ...". A field the frame does not record is passed over, as its value
// means nothing.
void Say(std::string& change, const char* field, bool recorded, std::uint64_t was, std::uint64_t now) {
    if (!recorded || was == now) return;
    change += (change.empty() ? "the info frame's " : ", ") + std::string(field) + " " + std::to_string(was) +
              " is now " + std::to_string(now);
}

}  // namespace

RepairedInfoFrame RepairInfoFrame(const std::string& path, const FrameRun& first, const FrameWalk& kept,
                                  std::uint32_t dataBytes, const FrameLoss& loss) {
    RepairedInfoFrame out;
    std::vector<std::uint8_t> frame(kept.firstFrameBytes);
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    in.seekg(first.fileOffset);
    in.read(reinterpret_cast<char*>(frame.data()), static_cast<std::streamsize>(frame.size()));
    if (in.gcount() != static_cast<std::streamsize>(frame.size())) throw ToolError(path, "cannot read the file");
    const hostkit::PlaybackTimeline t = hostkit::TimelineOf(frame.data(), static_cast<std::uint32_t>(frame.size()));
    // An ordinary audio frame leaves `bounded` false and `frame` empty; the caller then keeps the
    // frame as it is and settles the length from the header.
    if (!t.info.present) return out;
    hostkit::InfoFrameCounts counts;
    // The info frame is among the kept frames but not in its own count, so at least one kept frame
    // is needed or this wraps.
    counts.frames = static_cast<std::uint32_t>(kept.frames - 1);
    counts.bytes = dataBytes;
    counts.padding = t.info.encoderPadding;
    // Frames left out at the end: their samples are no longer there to pad.
    if (t.info.recordsFrames && t.info.recordedFrames > counts.frames && loss.endBytes > 0) {
        const std::uint64_t lost = t.info.recordedFrames - counts.frames;
        const std::uint64_t meanFrameBytes = kept.frames > 0 ? std::max<std::uint64_t>(kept.frameBytes / kept.frames, 1) : 1;
        // With damage inside too, the end's share is estimated by rounding up: 100 recorded and 94
        // counted give 6 lost; 900 end bytes at a mean of 400 make 3, so the padding is worked out
        // for 97 frames. Without damage inside, all 6 count as lost at the end.
        const std::uint64_t atEnd =
            loss.inside ? std::min(lost, (loss.endBytes + meanFrameBytes - 1) / meanFrameBytes) : lost;
        counts.padding = hostkit::PaddingForFrames(t, t.info.recordedFrames - atEnd);
    }
    std::vector<std::uint8_t> repaired = frame;
    hostkit::RecountInfoFrame(repaired.data(), counts);
    const hostkit::PlaybackTimeline now =
        hostkit::TimelineOf(repaired.data(), static_cast<std::uint32_t>(repaired.size()));
    // Set before the early return, since the caller needs the length even when nothing is
    // rewritten.
    out.bounded = now.bounded;
    out.soundFrames = now.length(kept.samplesPerChannel);
    if (repaired == frame) return out;

    hostkit::MpegHeader h;
    hostkit::ParseMpegHeader(frame.data(), h);
    const hostkit::InfoFrameLayout was = hostkit::LocateInfoFrame(frame.data(), h);
    const hostkit::InfoFrameLayout is = hostkit::LocateInfoFrame(repaired.data(), h);
    Say(out.change, "frame count", was.record.recordsFrames, was.record.recordedFrames, is.record.recordedFrames);
    Say(out.change, "byte count", was.bytesAt != 0, was.bytes, is.bytes);
    Say(out.change, "encoder padding", was.record.recordsDelay, was.record.encoderPadding, is.record.encoderPadding);
    Say(out.change, "music length", was.recordsMusicLength, was.musicLength, is.musicLength);
    // The bytes differ though none of the four fields above does.
    if (out.change.empty()) out.change = "the info frame's tag checksum is written true";
    out.frame = std::move(repaired);
    return out;
}

}  // namespace qrbtool
