// Sound files with a loop, as samplers and editors keep it, made and read
// back by other code than the tool's: libsndfile writes and reads a WAV
// "smpl" loop and reads an AIFF INST sustain loop; an AIFF file with one is
// laid out here byte by byte, as neither libsndfile nor sox writes INST.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qrbtooltest {

struct FileLoop {
    std::uint32_t start = 0;
    std::uint32_t end = 0;  // the first frame after the loop
};

// A 16-bit mono sound of noise bursts with one forward loop, written by libsndfile.
void WriteLoopedWav(const std::string& path, int rate, std::uint32_t frames, const FileLoop& loop);
// The same as AIFF: COMM, MARK with the loop's two markers first (where
// libsndfile looks for them) and another named "cue", INST whose sustain
// loop names the two, SSND.
void WriteLoopedAiff(const std::string& path, int rate, std::uint32_t frames, const FileLoop& loop,
                     std::uint32_t cueFrame);

// The file's first loop as libsndfile reads it; false for none.
bool ReadFileLoop(const std::string& path, FileLoop& loop);
// The first loop of a WAV file's "smpl" chunk as stored (its end the last
// frame in the loop); false without one.
bool ReadSmplChunk(const std::string& path, FileLoop& stored);

}  // namespace qrbtooltest
