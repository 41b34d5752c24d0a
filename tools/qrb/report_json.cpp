/*
 * Builds the JSON that describes one file: an object for the walk over its MPEG frames, an object
 * for its header and sound description, and a list of its anchors. Values that do not apply are
 * written as null and their keys stay, so a reader finds the same top-level keys for each file.
 * The anchors are not built up front: the list holds a function that makes one entry when asked
 * for its index.
 */
#include "report_json.h"

#include <cmath>

#include "hostkit/core/bytes_and_units.h"
#include "hostkit/core/guid_text.h"

namespace qrbtool {

namespace {

constexpr double kHundredths = 100.0;
constexpr double kThousandths = 1000.0;

// Scales, rounds to a whole number and scales back: 127.996 with scale 100 becomes 12799.6, then
// 12800, then 128.0. Halves go away from zero.
double Rounded(double value, double scale) { return std::round(value * scale) / scale; }

}  // namespace

nlohmann::ordered_json MpegJson(const FrameWalk& w) {
    // An ordered object keeps its keys as inserted, so the order of these statements is the order
    // of the output.
    nlohmann::ordered_json m;
    m["frames"] = w.frames;
    // Without frames there is no version or first offset to tell, so both are null, while the
    // counts stay numbers.
    m["version"] = w.frames > 0 ? nlohmann::ordered_json(w.version) : nullptr;
    m["layer"] = w.layer;
    m["sampleRate"] = w.sampleRate;
    m["channels"] = w.channels;
    m["minBitRateKbps"] = w.minBitRateKbps;
    m["maxBitRateKbps"] = w.maxBitRateKbps;
    m["averageBitRateKbps"] = Rounded(w.averageBitRateKbps, kHundredths);
    m["samplesPerChannel"] = w.samplesPerChannel;
    m["durationSeconds"] = Rounded(w.durationSeconds, kThousandths);
    m["firstFrameOffset"] = w.frames > 0 ? nlohmann::ordered_json(w.firstOffset) : nullptr;
    m["bytesNotFrames"] = w.junkBytes();
    m["gaps"] = w.gaps;
    if (w.info.present) {
        nlohmann::ordered_json info;
        info["bitRateKbps"] = w.info.bitRateKbps;
        // Null keeps "not recorded" apart from a recorded zero; delay and padding hang on one flag
        // because they are recorded together.
        info["recordedFrames"] = w.info.recordsFrames ? nlohmann::ordered_json(w.info.recordedFrames) : nullptr;
        info["encoderDelay"] = w.info.recordsDelay ? nlohmann::ordered_json(w.info.encoderDelay) : nullptr;
        info["encoderPadding"] = w.info.recordsDelay ? nlohmann::ordered_json(w.info.encoderPadding) : nullptr;
        m["infoFrame"] = info;
    } else {
        m["infoFrame"] = nullptr;
    }
    if (w.lastFrameCut)
        m["cutLastFrame"] = {{"offset", w.cutFrameOffset}, {"size", w.cutFrameSize}, {"held", w.cutFrameHeld}};
    else
        m["cutLastFrame"] = nullptr;
    m["examinedBytes"] = w.examinedBytes;
    m["beyondReach"] = w.beyondReach;
    return m;
}

nlohmann::ordered_json InfoJson(const std::string& path, const HeaderView& h, const SoundFormatRecord& d) {
    nlohmann::ordered_json j;
    j["file"] = path;
    j["version"] = h.version;
    j["headerLength"] = h.headerLength;
    j["dataOffset"] = h.dataOffset;
    j["dataSize"] = d.dataSize;
    j["sampleRate"] = d.sampleRate;
    j["bitRate"] = h.bitRate;
    j["carriedWord"] = d.carriedWord;
    j["frameCount"] = d.frameCount;
    j["loopStartMs"] = d.savedLoopStartMs;
    j["loopEndMs"] = d.savedLoopEndMs;
    j["bytesPerSample"] = d.bytesPerSample;
    j["channels"] = d.channels;
    // The old generation gets null here and for the notice, whatever the header view holds in
    // those fields.
    j["codecClassId"] = h.oldGeneration ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(hostkit::GuidText(h.codecClassId));
    j["notice"] = h.oldGeneration ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(h.notice);
    return j;
}

AnchorList InfoAnchors(const HeaderView& h, const SoundFormatRecord& d,
                       const std::vector<hostkit::ReceivedAnchor>& anchors, const LabelCodec& labels) {
    const std::int32_t rate = d.sampleRate;
    // The header, anchors and label codec are captured by reference and must outlive the returned
    // list. Only the rate is copied, so the description may go earlier.
    return AnchorList{anchors.size(), [&h, &anchors, &labels, rate](std::size_t i) {
                          std::uint32_t timeMs = 0;
                          // Anchors are matched to header entries by index. One beyond the
                          // header's table gets its time from its frame, cut to whole
                          // milliseconds: frame 66150 at 44100 Hz gives 1500. With no usable rate
                          // it stays 0.
                          if (i < h.anchors.size())
                              timeMs = h.anchors[i].timeMs;
                          else if (rate > 0)
                              timeMs = static_cast<std::uint32_t>(anchors[i].frame * hostkit::kMsPerSecondReal / rate);
                          return ListedAnchor{timeMs, anchors[i].frame, labels.text(anchors[i].label)};
                      }};
}

}  // namespace qrbtool
