// The running summary of the whole frames a walk meets: what info and
// verify report of them (versions, rates, bit rates, duration).
#pragma once

#include <cstdint>
#include <vector>

#include "frame_walk.h"
#include "module/bitstream/mpeg_frame.h"

namespace qrbtool {

// Running summary of whole frames, in the order the walk meets them. Two
// summaries of adjoining stretches append to one; the duration is worked
// out from whole sample counts, so it does not depend on how the frames
// were split.
class FrameTally {
public:
    // Keeps the callback's address, not a copy, so the callback must outlive the tally; null means
    // none.
    explicit FrameTally(const FrameCallback* each = nullptr) : each_(each) {}

    // Frames must come in ascending offset order, since only end_, where the last one stopped,
    // tells whether this one adjoins it. With end_ at 1000, a frame at 1000 lengthens the current
    // run, while one at 1040 counts a gap and opens a new run.
    void add(const MpegFrameHeader& h, std::uint32_t offset, std::uint32_t size, bool sideInfoBroken = false) {
        const std::int32_t rate = static_cast<std::int32_t>(MpegSampleRateHz(h));
        const std::int32_t channels = h.channelMode == kChannelModeSingle ? 1 : 2;
        // The first frame sets the fields outright: mixed in against their initial values it would
        // come out as mixed, with a minimum bit rate of 0.
        if (frames_ == 0) {
            firstOffset_ = offset;
            version_ = h.mpegVersion;
            layer_ = h.layer;
            sampleRate_ = rate;
            channels_ = channels;
            minKbps_ = maxKbps_ = h.bitrateKbps;
            firstBytes_ = size;
        } else {
            if (offset > end_) ++gaps_;
            mixIn(h.mpegVersion, h.layer, rate, channels, h.bitrateKbps, h.bitrateKbps);
            mixInLater(h.bitrateKbps, h.bitrateKbps);
        }
        const bool runStarts = frames_ == 0 || offset > end_;
        if (runStarts) runs_.push_back(FrameInfo{offset, size});
        else runs_.back().size += size;
        // frames_ is still this frame's own index here, so marks fall on 0, 256, 512 and on each
        // run's first frame.
        if (runStarts || frames_ % kFrameMarkSpacing == 0) marks_.push_back(FrameMark{frames_, offset});
        if (sideInfoBroken) sideInfoBroken_.push_back(frames_);
        ++frames_;
        frameBytes_ += size;
        samplesPerChannel_ += h.samplesPerFrame;
        samples_[h.mpegVersion][h.sampleRateIndex] += h.samplesPerFrame;
        rates_[h.mpegVersion][h.sampleRateIndex] = rate;
        // Widened before the sum, so a frame near the 4 GiB mark cannot wrap end_.
        end_ = static_cast<std::uint64_t>(offset) + size;
        if (each_ != nullptr && *each_) (*each_)(FrameInfo{offset, size});
    }

    // Appends the summary of the frames that follow this one's.
    void append(const FrameTally& next) {
        if (next.frames_ == 0) return;
        if (frames_ == 0) {
            // The assignment takes over next's callback too, so this tally's own is put back. It
            // is not called for appended frames.
            const FrameCallback* each = each_;
            *this = next;
            each_ = each;
            return;
        }
        if (next.firstOffset_ > end_) ++gaps_;
        gaps_ += next.gaps_;
        auto from = next.runs_.begin();
        // Runs that meet at the seam become one: with end_ at 1000 and next's first run at 1000,
        // 300 bytes long, the last run grows by 300 and is not inserted again.
        if (from->offset == end_) runs_.back().size += (from++)->size;
        runs_.insert(runs_.end(), from, next.runs_.end());
        // Indexes in next count from 0, so they shift by the frames already here: after 1000
        // frames its index 5 becomes 1005. frames_ may therefore grow only after both loops.
        for (FrameMark m : next.marks_) marks_.push_back(FrameMark{m.index + frames_, m.offset});
        for (std::uint64_t i : next.sideInfoBroken_) sideInfoBroken_.push_back(i + frames_);
        mixIn(next.version_, next.layer_, next.sampleRate_, next.channels_, next.minKbps_, next.maxKbps_);
        // Even next's first frame comes after this summary's first, so its whole range counts as
        // later.
        mixInLater(next.minKbps_, next.maxKbps_);
        frames_ += next.frames_;
        frameBytes_ += next.frameBytes_;
        samplesPerChannel_ += next.samplesPerChannel_;
        for (int v = 0; v < kMpegVersions; ++v)
            for (int r = 0; r < kMpegSampleRateIndexes; ++r) {
                samples_[v][r] += next.samples_[v][r];
                // 0 means next had no frame in this cell; copying it would wipe out a rate known
                // here.
                if (next.rates_[v][r] != 0) rates_[v][r] = next.rates_[v][r];
            }
        end_ = next.end_;
    }

    void finish(FrameWalk& w) const {
        w.frames = frames_;
        w.frameBytes = frameBytes_;
        w.gaps = gaps_;
        w.samplesPerChannel = samplesPerChannel_;
        w.runs = runs_;
        w.marks = marks_;
        w.sideInfoBroken = sideInfoBroken_;
        if (frames_ == 0) return;
        w.firstOffset = firstOffset_;
        w.leadingBytes = firstOffset_;
        w.version = VersionName(version_);
        w.layer = layer_;
        w.sampleRate = sampleRate_;
        w.channels = channels_;
        w.minBitRateKbps = minKbps_;
        w.maxBitRateKbps = maxKbps_;
        w.firstFrameBytes = firstBytes_;
        w.laterMinBitRateKbps = laterMinKbps_;
        w.laterMaxBitRateKbps = laterMaxKbps_;
        w.durationSeconds = 0.0;
        // Each cell is divided by its own rate: 441000 samples at 44100 Hz and 48000 at 48000 Hz
        // give 10 + 1 = 11 seconds. Unused cells have rate 0 and are skipped.
        for (int v = 0; v < kMpegVersions; ++v)
            for (int r = 0; r < kMpegSampleRateIndexes; ++r)
                if (rates_[v][r] > 0) w.durationSeconds += static_cast<double>(samples_[v][r]) / rates_[v][r];
    }

    std::uint64_t end() const { return end_; }
    std::uint64_t frames() const { return frames_; }

private:
    static constexpr std::int32_t kMixedVersion = -2;
    static constexpr std::int32_t kNoVersion = -1;
    // "MPEG-1", "MPEG-2", "MPEG-2.5" or "mixed".
    static const char* VersionName(std::int32_t mpegVersion);

    // Mixed is final: once 44100 has met 48000, sampleRate_ is 0 and no later frame brings a rate
    // back. A part that is itself mixed passes this on through append.
    void mixIn(std::int32_t version, std::int32_t layer, std::int32_t rate, std::int32_t channels, std::int32_t minKbps,
               std::int32_t maxKbps) {
        if (version_ != version) version_ = kMixedVersion;
        if (layer_ != layer) layer_ = 0;
        if (sampleRate_ != rate) sampleRate_ = 0;
        if (channels_ != channels) channels_ = 0;
        minKbps_ = std::min(minKbps_, minKbps);
        maxKbps_ = std::max(maxKbps_, maxKbps);
    }
    // The range of the frames after the first.
    void mixInLater(std::int32_t minKbps, std::int32_t maxKbps) {
        // 0 stands for no later frame yet; without this test the minimum would stay at 0.
        laterMinKbps_ = laterMinKbps_ == 0 ? minKbps : std::min(laterMinKbps_, minKbps);
        laterMaxKbps_ = std::max(laterMaxKbps_, maxKbps);
    }

    const FrameCallback* each_;
    std::uint64_t frames_ = 0;
    std::uint32_t firstOffset_ = 0;
    std::uint64_t frameBytes_ = 0;
    std::uint64_t gaps_ = 0;
    std::uint64_t end_ = 0;
    std::int32_t version_ = kNoVersion;
    std::int32_t layer_ = 0;
    std::int32_t sampleRate_ = 0;
    std::int32_t channels_ = 0;
    std::int32_t minKbps_ = 0;
    std::int32_t maxKbps_ = 0;
    std::uint32_t firstBytes_ = 0;
    std::int32_t laterMinKbps_ = 0;
    std::int32_t laterMaxKbps_ = 0;
    std::uint64_t samplesPerChannel_ = 0;
    std::vector<FrameInfo> runs_;
    std::vector<FrameMark> marks_;
    std::vector<std::uint64_t> sideInfoBroken_;
    std::uint64_t samples_[kMpegVersions][kMpegSampleRateIndexes] = {};
    std::int32_t rates_[kMpegVersions][kMpegSampleRateIndexes] = {};
};

}  // namespace qrbtool
