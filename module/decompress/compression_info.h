// The compressed and decompressed views of a QRB sound's description.
#pragma once

#include "kel/sound_format.h"

// Rewrites d into the view counted in bytes of the QRB data.
void ComputeCompressedView(SoundFormatRecord& d);
// Rewrites d into the view counted in decoded samples and bytes.
void ComputeDecompressedView(SoundFormatRecord& d);
