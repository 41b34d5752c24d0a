// The waveform of qrb plot: the lowest and highest sample of each pixel
// column, per channel, gathered from the decoded 16-bit samples as they come.
#pragma once

#include <cstdint>
#include <vector>

#include "qrb/plot_picture.h"

namespace qrbtool {

class WaveformColumns {
public:
    WaveformColumns(int channels, std::uint64_t frames, int width);

    // The next decoded bytes, whole sample frames or not; frames past the
    // sound's length are left out.
    void take(const std::uint8_t* data, std::size_t size);
    // The columns, [channel][x], once every byte was taken.
    std::vector<std::vector<PlotColumn>>& columns();

private:
    // count whole sample frames, all within the sound.
    void takeRun(const std::uint8_t* data, std::uint64_t count);
    void closeColumn();

    int channels_;
    std::uint64_t frames_;
    std::uint64_t width_;
    std::uint64_t frame_ = 0;
    std::uint64_t column_ = 0;
    std::uint64_t nextColumnAt_ = 0;  // the first frame of the column after this one
    bool open_ = false;
    int low_[2] = {0, 0};
    int high_[2] = {0, 0};
    std::vector<std::uint8_t> partial_;
    std::vector<std::vector<PlotColumn>> columns_;
};

}  // namespace qrbtool
