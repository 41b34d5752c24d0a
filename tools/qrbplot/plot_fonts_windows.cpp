#include "plot_fonts.h"

namespace qrbtool {

// cairo's Windows fonts come from the system, which keeps their caches;
// cairo's own go with cairo_debug_reset_static_data.
void DropFontCaches() {}

}  // namespace qrbtool
