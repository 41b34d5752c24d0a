// The renderer of qrb plot: the waveform lanes, the loop region, the anchors
// and a time axis, drawn with cairo into a PNG or an SVG file. A shared
// object of its own, loaded by the tool only when it plots.
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hostkit/core/bytes_and_units.h"
#include "plot_fonts.h"
#include "qrb/plot_picture.h"
#include "qrb/plot_style.h"

namespace qrbtool {

namespace {

constexpr double kTickSlack = 1e-9;

void PutReason(char* reason, std::size_t bytes, const char* text) {
    // The caller may pass no buffer. The text goes through "%s", so a percent sign in it is not
    // read as a format, and it is cut to fit.
    if (reason == nullptr || bytes == 0) return;
    std::snprintf(reason, bytes, "%s", text);
}

void SetColor(cairo_t* cr, const PlotColor& c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

// A text drawn, where its baseline begins: the SVG carries it as text too.
struct DrawnText {
    double x;
    double y;
    std::string text;
};

void ShowText(cairo_t* cr, double x, double y, const char* text, std::vector<DrawnText>& drawn) {
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, text);
    drawn.push_back(DrawnText{x, y, text});
}

std::string XmlEscaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out.push_back(c);
        }
    }
    return out;
}

// cairo draws text as glyph outlines; the same texts as SVG text, unseen
// over them, let a reader search and select them and a screen reader say them.
std::string SvgTextLayer(const std::vector<DrawnText>& drawn) {
    std::string out = "<g font-family=\"sans-serif\" font-size=\"" + std::to_string(static_cast<int>(kFontPx)) +
                      "\" fill-opacity=\"0\">\n";
    char at[64];
    for (const DrawnText& t : drawn) {
        std::snprintf(at, sizeof(at), "<text x=\"%.2f\" y=\"%.2f\">", t.x, t.y);
        out += at + XmlEscaped(t.text) + "</text>\n";
    }
    return out + "</g>\n";
}

cairo_status_t AppendToString(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// 1, 2 or 5 times a power of ten seconds, so that ticks stand about
// kTickSpacingPx apart.
double TickStep(double seconds, int plotWidth) {
    const double wanted = seconds * kTickSpacingPx / std::max(plotWidth, 1);
    // The 1e-6 floor keeps log10 away from zero. For 3 s wanted the power is 1 and 5 is the first
    // step large enough; for 7 s it is 10; for 0.03 s the power is 0.01 and the step 0.05.
    const double power = std::pow(10.0, std::floor(std::log10(std::max(wanted, 1e-6))));
    for (const double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= wanted) return m * power;
    // Reached only if rounding leaves ten times the power just short of the wanted step.
    return 10.0 * power;
}

void Draw(cairo_t* cr, const PlotPicture& w, std::vector<DrawnText>& drawn) {
    const int width = w.width;
    const int height = w.height;
    const double seconds = static_cast<double>(w.frames) / w.sampleRate;
    const double plotTop = kMarginPx + kLabelBandPx;
    const double plotBottom = height - kAxisBandPx;
    const double laneHeight = (plotBottom - plotTop) / w.channels;
    const auto xOfFrame = [&](double frame) { return frame * width / static_cast<double>(w.frames); };

    SetColor(cr, kBackground);
    cairo_paint(cr);

    // The loop region.
    const double loopStartMs = w.loopStartMs;
    const double loopEndMs = w.loopEndMs;
    if (loopEndMs > loopStartMs) {
        const double x0 = xOfFrame(loopStartMs * w.sampleRate / hostkit::kMsPerSecondReal);
        const double x1 = xOfFrame(loopEndMs * w.sampleRate / hostkit::kMsPerSecondReal);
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
            const PlotColumn& col = w.columns[c][x];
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
    for (std::size_t i = 0; i < w.anchorCount; ++i) {
        const PlotAnchor& a = w.anchors[i];
        const double x = std::floor(xOfFrame(a.frame)) + 0.5;
        SetColor(cr, kAnchor);
        cairo_set_line_width(cr, kAnchorLinePx);
        cairo_move_to(cr, x, plotTop);
        cairo_line_to(cr, x, plotBottom);
        cairo_stroke(cr);
        cairo_text_extents_t ext;
        cairo_text_extents(cr, a.label, &ext);
        const double tx = std::min(std::max(x + kTextGapPx, 0.0), std::max(0.0, width - ext.x_advance));
        ShowText(cr, tx, kMarginPx + kFontPx, a.label, drawn);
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
        // A tick at the very end counts, whatever the rounding of i * step.
        if (t > seconds * (1 + kTickSlack)) break;
        const double x = std::floor(t / seconds * width) + 0.5;
        cairo_move_to(cr, x, plotBottom);
        cairo_line_to(cr, x, plotBottom + kTickPx);
        cairo_stroke(cr);
        char label[32];
        std::snprintf(label, sizeof(label), step < 1.0 ? "%.2f s" : "%.0f s", t);
        cairo_text_extents_t ext;
        cairo_text_extents(cr, label, &ext);
        ShowText(cr, std::min(x + kTextGapPx, width - ext.x_advance), plotBottom + kTickPx + kFontPx, label, drawn);
    }
}

// cairo's stream writer over the tool's own.
cairo_status_t WriteTo(void* picture, const unsigned char* data, unsigned int length) {
    const auto* p = static_cast<const PlotPicture*>(picture);
    return p->write(p->closure, data, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

// The SVG cairo wrote, with the text layer before its end, through the
// tool's writer.
int WriteSvg(const PlotPicture& p, std::string svg, const std::vector<DrawnText>& drawn, char* reason,
             std::size_t reasonBytes) {
    const auto end = svg.rfind("</svg>");
    if (end != std::string::npos) svg.insert(end, SvgTextLayer(drawn));
    const cairo_status_t status = WriteTo(const_cast<PlotPicture*>(&p), reinterpret_cast<const unsigned char*>(svg.data()),
                                          static_cast<unsigned int>(svg.size()));
    if (status != CAIRO_STATUS_SUCCESS) {
        PutReason(reason, reasonBytes, cairo_status_to_string(status));
        return kPlotCannotWrite;
    }
    return kPlotOk;
}

int Render(const PlotPicture& p, char* reason, std::size_t reasonBytes) {
    void* picture = const_cast<PlotPicture*>(&p);
    std::string svg;
    cairo_surface_t* surface =
        p.svg ? cairo_svg_surface_create_for_stream(AppendToString, &svg, p.width, p.height)
              : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, p.width, p.height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        PutReason(reason, reasonBytes, cairo_status_to_string(cairo_surface_status(surface)));
        cairo_surface_destroy(surface);
        return kPlotCannotMake;
    }
    cairo_t* cr = cairo_create(surface);
    std::vector<DrawnText> drawn;
    Draw(cr, p, drawn);
    // cairo stops drawing at its first error and says so only here.
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    if (status != CAIRO_STATUS_SUCCESS) {
        PutReason(reason, reasonBytes, cairo_status_to_string(status));
        cairo_surface_destroy(surface);
        return kPlotCannotMake;
    }
    if (p.svg) {
        cairo_surface_finish(surface);
        status = cairo_surface_status(surface);
    } else {
        status = cairo_surface_write_to_png_stream(surface, WriteTo, picture);
    }
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        PutReason(reason, reasonBytes, cairo_status_to_string(status));
        return kPlotCannotWrite;
    }
    return p.svg ? WriteSvg(p, std::move(svg), drawn, reason, reasonBytes) : kPlotOk;
}

}  // namespace

}  // namespace qrbtool

// QRB_PLOT_EXPORT, from the build, makes the entry point the library's own.
extern "C" QRB_PLOT_EXPORT int QrbPlotRender(const qrbtool::PlotPicture* picture, char* reason,
                                             std::size_t reasonBytes) {
    // Render has destroyed its surface and context by the time it returns, on failure too; cairo's
    // reset needs that, as no cairo object may still be alive.
    const int result = qrbtool::Render(*picture, reason, reasonBytes);
    // Drop cairo's and the fonts' caches, so that a leak check sees only real leaks.
    cairo_debug_reset_static_data();
    // Comes after cairo's reset, because fonts in cairo's caches can still hold objects of the
    // font library.
    qrbtool::DropFontCaches();
    return result;
}
