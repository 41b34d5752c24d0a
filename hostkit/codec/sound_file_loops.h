// The loop of a sound file, as samplers and sound editors keep it: the first
// loop of a WAV file's "smpl" chunk or an AIFF file's INST sustain loop,
// read through libsndfile's instrument command. libsndfile writes the WAV
// chunk; it writes no AIFF INST chunk, so that one is made here and added
// after the sound, naming two markers libsndfile writes.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <string>

namespace hostkit {

// A loop in sample frames of the file: from start up to, not including, end.
struct SoundLoop {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
};

// The file's first loop; false when it has none.
bool ReadSoundFileLoop(SNDFILE* file, SoundLoop& loop);

// Gives a WAV file being written the loop (before any sample); false when
// libsndfile refuses it.
bool SetWavLoop(SNDFILE* file, const SoundLoop& loop);

// The two markers an AIFF sustain loop stands on: the file's first two, as
// libsndfile reads them (it takes the first two markers of a file with a
// sustain loop for the loop's, whichever the INST chunk names).
inline constexpr char kAiffLoopStartName[] = "beg loop";
inline constexpr char kAiffLoopEndName[] = "end loop";
inline constexpr std::uint16_t kAiffLoopStartId = 1;
inline constexpr std::uint16_t kAiffLoopEndId = 2;

// An AIFF INST chunk, header included, whose sustain loop runs forward from
// the marker beginId to the marker endId.
std::string AiffInstrumentChunk(std::uint16_t beginId, std::uint16_t endId);

}  // namespace hostkit
