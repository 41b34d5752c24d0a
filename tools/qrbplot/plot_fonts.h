// The font library behind cairo's text: fontconfig on POSIX systems,
// Windows' own fonts on Windows (plot_fonts_posix.cpp, plot_fonts_windows.cpp).
#pragma once

namespace qrbtool {

// Drops the font library's caches, so that a leak check sees only real leaks.
void DropFontCaches();

}  // namespace qrbtool
