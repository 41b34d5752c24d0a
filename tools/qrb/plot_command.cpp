// qrb plot: the waveform of a QRB sound (min and max of each pixel column,
// per channel), its anchors as labelled markers, the loop region shaded and
// a time axis, drawn with cairo into a PNG or an SVG file.
#include <cairo-svg.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "commands.h"
#include "host.h"
#include "host/host_ref.h"
#include "input_file.h"
#include "output_file.h"
#include "player.h"
#include "plot_style.h"
#include "tool_error.h"
#include "tool_host.h"

namespace qrbtool {

namespace {

constexpr std::uint32_t kPcmSampleBytes = 2;
constexpr double kFullScale = 32768.0;
constexpr double kMsPerSecond = 1000.0;
constexpr int kMinWidth = 100;
constexpr int kMaxWidth = 20000;
constexpr int kDefaultWidth = 1200;

struct Column {
    double low = 0.0;
    double high = 0.0;
    bool seen = false;
};

struct Waveform {
    int channels = 0;
    std::uint64_t frames = 0;
    std::vector<std::vector<Column>> columns;  // [channel][x]
};

Waveform Decode(const std::string& input, ImportedSound& sound, int width) {
    const SoundFormatRecord& d = sound.description();
    if (d.sampleRate <= 0) throw ToolError(input, "the sample rate is not positive", kResInvalidFile);
    if (d.channels <= 0 || d.channels > 2) throw ToolError(input, "the channel count is not 1 or 2", kResInvalidFile);
    if (d.frameCount <= 0) throw ToolError(input, "the sound has no sample frames", kResInvalidFile);
    Waveform w;
    w.channels = d.channels;
    w.frames = static_cast<std::uint64_t>(d.frameCount);
    w.columns.assign(static_cast<std::size_t>(w.channels), std::vector<Column>(static_cast<std::size_t>(width)));
    const std::uint32_t frameBytes = static_cast<std::uint32_t>(w.channels) * kPcmSampleBytes;
    std::uint64_t frame = 0;
    std::vector<std::uint8_t> pending;
    const hostkit::PcmSink sink = [&](const std::uint8_t* data, std::uint32_t size) -> KelResult {
        pending.insert(pending.end(), data, data + size);
        std::size_t at = 0;
        for (; at + frameBytes <= pending.size() && frame < w.frames; at += frameBytes, ++frame) {
            const auto x = static_cast<std::size_t>(frame * static_cast<std::uint64_t>(width) / w.frames);
            for (int c = 0; c < w.channels; ++c) {
                std::int16_t s = 0;
                std::memcpy(&s, pending.data() + at + static_cast<std::size_t>(c) * kPcmSampleBytes, sizeof(s));
                Column& col = w.columns[static_cast<std::size_t>(c)][x];
                const double v = s / kFullScale;
                col.low = col.seen ? std::min(col.low, v) : v;
                col.high = col.seen ? std::max(col.high, v) : v;
                col.seen = true;
            }
        }
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(at));
        return kResOk;
    };
    HostRef<hostkit::FormatObject> description(new hostkit::FormatObject(d));
    const KelResult r = hostkit::PlayQrbSound(Session().module(), sound.data(), description.get(),
                                              hostkit::PlayOptions{}, sink, nullptr);
    Check(r, input, "cannot decode the sound");
    return w;
}

void SetColor(cairo_t* cr, const PlotColor& c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

// 1, 2 or 5 times a power of ten seconds, so that ticks stand about
// kTickSpacingPx apart.
double TickStep(double seconds, int plotWidth) {
    const double wanted = seconds * kTickSpacingPx / std::max(plotWidth, 1);
    const double power = std::pow(10.0, std::floor(std::log10(std::max(wanted, 1e-6))));
    for (const double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= wanted) return m * power;
    return 10.0 * power;
}

void Draw(cairo_t* cr, const Waveform& w, const SoundFormatRecord& d, const std::vector<hostkit::ReceivedAnchor>& anchors,
          int width, int height) {
    const double seconds = static_cast<double>(w.frames) / d.sampleRate;
    const double plotTop = kMarginPx + kLabelBandPx;
    const double plotBottom = height - kAxisBandPx;
    const double laneHeight = (plotBottom - plotTop) / w.channels;
    const auto xOfFrame = [&](double frame) { return frame * width / static_cast<double>(w.frames); };

    SetColor(cr, kBackground);
    cairo_paint(cr);

    // The loop region.
    const double loopStartMs = d.savedLoopStartMs;
    const double loopEndMs = d.savedLoopEndMs;
    if (loopEndMs > loopStartMs) {
        const double x0 = xOfFrame(loopStartMs * d.sampleRate / kMsPerSecond);
        const double x1 = xOfFrame(loopEndMs * d.sampleRate / kMsPerSecond);
        SetColor(cr, kLoopShade);
        cairo_rectangle(cr, x0, plotTop, std::max(1.0, x1 - x0), plotBottom - plotTop);
        cairo_fill(cr);
    }

    // The waveform, one lane per channel.
    for (int c = 0; c < w.channels; ++c) {
        const double mid = plotTop + laneHeight * (c + 0.5);
        const double half = laneHeight * kLaneFill / 2;
        SetColor(cr, kCenterLine);
        cairo_set_line_width(cr, 1.0);
        cairo_move_to(cr, 0, std::floor(mid) + 0.5);
        cairo_line_to(cr, width, std::floor(mid) + 0.5);
        cairo_stroke(cr);
        SetColor(cr, kWave);
        for (int x = 0; x < width; ++x) {
            const Column& col = w.columns[static_cast<std::size_t>(c)][static_cast<std::size_t>(x)];
            if (!col.seen) continue;
            const double top = mid - col.high * half;
            const double bottom = mid - col.low * half;
            cairo_rectangle(cr, x, top, 1.0, std::max(1.0, bottom - top));
        }
        cairo_fill(cr);
    }

    // Anchors: a line through every lane and the label above it.
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, kFontPx);
    for (const hostkit::ReceivedAnchor& a : anchors) {
        const double x = std::floor(xOfFrame(a.frame)) + 0.5;
        SetColor(cr, kAnchor);
        cairo_set_line_width(cr, kAnchorLinePx);
        cairo_move_to(cr, x, plotTop);
        cairo_line_to(cr, x, plotBottom);
        cairo_stroke(cr);
        cairo_text_extents_t ext;
        cairo_text_extents(cr, a.label.c_str(), &ext);
        const double tx = std::min(std::max(x + kTextGapPx, 0.0), std::max(0.0, width - ext.x_advance));
        cairo_move_to(cr, tx, kMarginPx + kFontPx);
        cairo_show_text(cr, a.label.c_str());
    }

    // The time axis.
    SetColor(cr, kAxis);
    cairo_set_line_width(cr, 1.0);
    cairo_move_to(cr, 0, plotBottom + 0.5);
    cairo_line_to(cr, width, plotBottom + 0.5);
    cairo_stroke(cr);
    const double step = TickStep(seconds, width);
    for (int i = 0;; ++i) {
        const double t = i * step;
        if (t > seconds) break;
        const double x = std::floor(t / seconds * width) + 0.5;
        cairo_move_to(cr, x, plotBottom);
        cairo_line_to(cr, x, plotBottom + kTickPx);
        cairo_stroke(cr);
        char label[32];
        std::snprintf(label, sizeof(label), step < 1.0 ? "%.2f s" : "%.0f s", t);
        cairo_text_extents_t ext;
        cairo_text_extents(cr, label, &ext);
        cairo_move_to(cr, std::min(x + kTextGapPx, width - ext.x_advance), plotBottom + kTickPx + kFontPx);
        cairo_show_text(cr, label);
    }
}

void RunPlot(const std::string& input, const std::string& output, int width) {
    const std::string extension = [&] {
        std::string e = std::filesystem::path(output).extension().string();
        for (char& ch : e) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return e;
    }();
    const bool svg = extension == ".svg";
    if (!svg && extension != ".png") throw ToolError(output, "the extension names no image kind (use .png or .svg)");
    CheckInputFile(input);
    ImportedSound sound(input);
    const Waveform w = Decode(input, sound, width);
    const int height = static_cast<int>(kMarginPx + kLabelBandPx + kAxisBandPx) + kLanePx * w.channels;

    OutputFile out(output);
    cairo_surface_t* surface = svg ? cairo_svg_surface_create(out.temporaryPath().c_str(), width, height)
                                   : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> surfaceRef(surface, cairo_surface_destroy);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
        throw ToolError(output, std::string("cannot make the image: ") + cairo_status_to_string(cairo_surface_status(surface)));
    cairo_t* cr = cairo_create(surface);
    std::unique_ptr<cairo_t, void (*)(cairo_t*)> crRef(cr, cairo_destroy);
    Draw(cr, w, sound.description(), sound.anchors(), width, height);
    crRef.reset();
    cairo_status_t status = CAIRO_STATUS_SUCCESS;
    if (svg) {
        cairo_surface_finish(surface);
        status = cairo_surface_status(surface);
    } else {
        status = cairo_surface_write_to_png(surface, out.temporaryPath().c_str());
    }
    surfaceRef.reset();
    // Drop cairo's and fontconfig's caches, so that a leak check sees only real leaks.
    cairo_debug_reset_static_data();
    FcFini();
    if (status != CAIRO_STATUS_SUCCESS)
        throw ToolError(output, std::string("cannot write the image: ") + cairo_status_to_string(status));
    out.commit();
}

}  // namespace

// The option values live in shared pointers that the callback copies, because parsing fills them
// and runs the callback after this function has returned.
void AddPlotCommand(CLI::App& app) {
    auto* cmd = app.add_subcommand("plot", "Draw the waveform, anchors and loop region of a QRB file (PNG or SVG)");
    auto input = std::make_shared<std::string>();
    auto output = std::make_shared<std::string>();
    auto width = std::make_shared<int>(kDefaultWidth);
    cmd->add_option("IN", *input, "The QRB file")->required();
    cmd->add_option("-o,--output", *output, "The image to write: .png or .svg")->required();
    // Widths outside 100 to 20000 are refused during parsing, so RunPlot never gets a zero or
    // negative one from here.
    cmd->add_option("--width", *width, "Image width in pixels")->check(CLI::Range(kMinWidth, kMaxWidth))
        ->capture_default_str();
    cmd->callback([=] { RunPlot(*input, *output, *width); });
}

}  // namespace qrbtool
