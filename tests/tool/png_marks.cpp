// What a plot's PNG shows, read back through cairo.
#include <cairo.h>

#include <cstring>

#include "tool_fixture.h"

namespace qrbtooltest {

// Columns of the PNG's anchor-label band where pure red stands.
int RedRuns(const std::string& png) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
    EXPECT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
    const int width = cairo_image_surface_get_width(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int row = 60;  // inside the first lane
    int runs = 0;
    bool inRun = false;
    for (int x = 0; x < width; ++x) {
        std::uint32_t pixel = 0;
        std::memcpy(&pixel, data + row * stride + x * 4, 4);
        const bool red = (pixel & 0xFFFFFF) == 0xFF0000;
        if (red && !inRun) ++runs;
        inRun = red;
    }
    cairo_surface_destroy(s);
    return runs;
}

}  // namespace qrbtooltest
