/*
 * Frees fontconfig's process-wide state, caches included, by calling FcFini.
 */
#include "plot_fonts.h"

#include <fontconfig/fontconfig.h>

namespace qrbtool {

void DropFontCaches() { FcFini(); }

}  // namespace qrbtool
