// Sizes and colours of qrb plot.
#pragma once

namespace qrbtool {

struct PlotColor {
    double r, g, b, a;
};

inline constexpr double kMarginPx = 4.0;
inline constexpr double kLabelBandPx = 18.0;  // anchor labels above the lanes
inline constexpr double kAxisBandPx = 24.0;   // the time axis below them
inline constexpr int kLanePx = 120;           // height of one channel's lane
inline constexpr double kLaneFill = 0.9;      // part of a lane that full scale reaches
inline constexpr double kFontPx = 11.0;
inline constexpr double kTextGapPx = 3.0;
inline constexpr double kTickPx = 5.0;
inline constexpr double kTickSpacingPx = 100.0;
inline constexpr double kAnchorLinePx = 1.0;

inline constexpr PlotColor kBackground{1.0, 1.0, 1.0, 1.0};
inline constexpr PlotColor kWave{0.12, 0.35, 0.65, 1.0};
inline constexpr PlotColor kCenterLine{0.8, 0.8, 0.8, 1.0};
inline constexpr PlotColor kLoopShade{1.0, 0.85, 0.3, 0.35};
// Pure red: the tests find the markers by it.
inline constexpr PlotColor kAnchor{1.0, 0.0, 0.0, 1.0};
inline constexpr PlotColor kAxis{0.2, 0.2, 0.2, 1.0};

}  // namespace qrbtool
