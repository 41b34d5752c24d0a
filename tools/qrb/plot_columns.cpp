#include "qrb/plot_columns.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace qrbtool {

namespace {
constexpr std::size_t kSampleBytes = 2;
constexpr double kFullScale = 32768.0;
}  // namespace

WaveformColumns::WaveformColumns(int channels, std::uint64_t frames, int width)
    : channels_(channels), frames_(frames), width_(static_cast<std::uint64_t>(width)),
      columns_(static_cast<std::size_t>(channels),
               std::vector<PlotColumn>(static_cast<std::size_t>(width), PlotColumn{0.0, 0.0, false})) {
    // Column x holds the frames f with f * width / frames == x.
    nextColumnAt_ = (frames_ + width_ - 1) / width_;
}

void WaveformColumns::closeColumn() {
    if (!open_) return;
    for (int c = 0; c < channels_; ++c) {
        PlotColumn& col = columns_[static_cast<std::size_t>(c)][static_cast<std::size_t>(column_)];
        col.low = low_[c] / kFullScale;
        col.high = high_[c] / kFullScale;
        col.seen = true;
    }
    open_ = false;
}

void WaveformColumns::takeRun(const std::uint8_t* data, std::uint64_t count) {
    // The frames of one column at a time, in a loop the compiler can vectorise.
    while (count > 0) {
        while (frame_ >= nextColumnAt_) {
            closeColumn();
            ++column_;
            nextColumnAt_ = ((column_ + 1) * frames_ + width_ - 1) / width_;
        }
        const std::uint64_t run = std::min(count, nextColumnAt_ - frame_);
        const std::size_t n = static_cast<std::size_t>(run) * static_cast<std::size_t>(channels_);
        for (int c = 0; c < channels_; ++c) {
            int low = open_ ? low_[c] : INT16_MAX;
            int high = open_ ? high_[c] : INT16_MIN;
            for (std::size_t i = static_cast<std::size_t>(c); i < n; i += static_cast<std::size_t>(channels_)) {
                std::int16_t s = 0;
                std::memcpy(&s, data + i * kSampleBytes, sizeof(s));
                low = std::min<int>(low, s);
                high = std::max<int>(high, s);
            }
            low_[c] = low;
            high_[c] = high;
        }
        open_ = true;
        frame_ += run;
        data += n * kSampleBytes;
        count -= run;
    }
}

void WaveformColumns::take(const std::uint8_t* data, std::size_t size) {
    const std::size_t frameBytes = static_cast<std::size_t>(channels_) * kSampleBytes;
    std::size_t at = 0;
    // A frame begun in the bytes before.
    while (!partial_.empty() && at < size) {
        partial_.push_back(data[at++]);
        if (partial_.size() == frameBytes) {
            if (frame_ < frames_) takeRun(partial_.data(), 1);
            partial_.clear();
        }
    }
    const std::uint64_t whole = std::min<std::uint64_t>((size - at) / frameBytes, frames_ - frame_);
    takeRun(data + at, whole);
    at += static_cast<std::size_t>(whole) * frameBytes;
    if (frame_ < frames_) partial_.insert(partial_.end(), data + at, data + size);
}

std::vector<std::vector<PlotColumn>>& WaveformColumns::columns() {
    closeColumn();
    return columns_;
}

}  // namespace qrbtool
