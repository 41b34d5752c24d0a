// What qrb plot hands to its renderer, a shared object loaded only for plot
// so that the other commands start without the drawing libraries. Plain
// data, so the two sides need no common C++ library state.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qrbtool {

// One column of a channel's lane: the lowest and highest sample, full scale 1.
struct PlotColumn {
    double low;
    double high;
    bool seen;
};

struct PlotAnchor {
    double frame;
    const char* label;
};

struct PlotPicture {
    int width;
    int height;
    int channels;
    std::uint64_t frames;
    const PlotColumn* const* columns;  // [channel][x], width columns each
    std::int32_t sampleRate;
    double loopStartMs;
    double loopEndMs;
    const PlotAnchor* anchors;
    std::size_t anchorCount;
    bool svg;
    // Where the image's bytes go, in order: the tool writes them to a file
    // it opened itself; false when they could not be written.
    bool (*write)(void* closure, const unsigned char* data, unsigned int length);
    void* closure;
};

// Results of the renderer.
inline constexpr int kPlotOk = 0;
inline constexpr int kPlotCannotMake = 1;   // the image could not be made
inline constexpr int kPlotCannotWrite = 2;  // the image could not be written

// The renderer's entry point: draws and writes the picture; on failure puts
// the drawing library's reason into `reason` (NUL-terminated).
using PlotRenderFunction = int (*)(const PlotPicture* picture, char* reason, std::size_t reasonBytes);
inline constexpr char kPlotRenderSymbol[] = "QrbPlotRender";

}  // namespace qrbtool
