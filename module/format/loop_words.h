// The four loop words of a sound description, from the loop points in
// milliseconds that the module keeps in its private words.
#pragma once

#include "kel/sound_format.h"

// Loop points moved proportionally into the compressed data:
// x = ((ms × savedDataSize) × sampleRate) / frameCount, taking savedDataSize
// as signed; then frames = trunc(x × 0.001), bytes = trunc((bytesPerFrame × x)
// × 0.001). Reading a header passes the milliseconds as signed values, the
// compressed view as unsigned ones.
void SetCompressedLoopWords(SoundFormatRecord& d, double startMs, double endMs);

// Loop points as sample frames of the decoded sound: x = savedLoopMs × sampleRate.
void SetDecodedLoopWords(SoundFormatRecord& d);
