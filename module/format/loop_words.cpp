/*
 * Turns loop points in milliseconds into a description's byte and frame words. One entry scales
 * them by data size, rate and frame count, the other by rate alone; both finish in
 * LoopWordsFromScaled. The fields they read must be set beforehand.
 */
#include "loop_words.h"

#include "big_endian.h"
#include "sound_arithmetic.h"

namespace {

void SetLoopWords(SoundFormatRecord& d, const LoopWords& start, const LoopWords& end) {
    d.loopStartBytes = start.bytes;
    d.loopStartFrames = start.frames;
    d.loopEndBytes = end.bytes;
    d.loopEndFrames = end.frames;
}

}  // namespace

// A frameCount of 0 leaves all four words 0.
void SetCompressedLoopWords(SoundFormatRecord& d, double startMs, double endMs) {
    const double dataSize = AsSigned32(d.savedDataSize);
    const double sampleRate = d.sampleRate;
    const double frameCount = d.frameCount;
    const double bytesPerFrame = d.bytesPerFrame;
    SetLoopWords(d, LoopWordsFromScaled(ScaleLoopIntoData(startMs, dataSize, sampleRate, frameCount), bytesPerFrame),
                 LoopWordsFromScaled(ScaleLoopIntoData(endMs, dataSize, sampleRate, frameCount), bytesPerFrame));
}

// With 500 ms, 22050 Hz and 4 bytes per frame, x is 11025000, giving frame 11025 and byte 44100.
void SetDecodedLoopWords(SoundFormatRecord& d) {
    const double sampleRate = d.sampleRate;
    const double bytesPerFrame = d.bytesPerFrame;
    SetLoopWords(d, LoopWordsFromScaled(RoundedMul(d.savedLoopStartMs, sampleRate), bytesPerFrame),
                 LoopWordsFromScaled(RoundedMul(d.savedLoopEndMs, sampleRate), bytesPerFrame));
}
