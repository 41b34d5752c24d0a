/*
 * Carries one loop between SoundLoop and libsndfile's instrument record, in both directions, and
 * builds the AIFF INST chunk as a byte string. Reading and the WAV setting work on an open
 * libsndfile handle, while the chunk needs only two marker ids.
 */
#include "sound_file_loops.h"

namespace hostkit {

namespace {

// The INST chunk: base note, detune, note and velocity range, gain, then
// the sustain and release loops (play mode, begin and end marker).
constexpr std::uint32_t kInstBodyBytes = 20;
constexpr char kMiddleC = 60;
constexpr char kHighestNote = 127;
constexpr char kLowestVelocity = 1;
constexpr char kHighestVelocity = 127;
constexpr std::uint16_t kForwardLoop = 1;
constexpr std::uint16_t kNoLoop = 0;

void PutBe16(std::string& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v & 0xFF));
}

}  // namespace

bool ReadSoundFileLoop(SNDFILE* file, SoundLoop& loop) {
    SF_INSTRUMENT instrument{};
    if (sf_command(file, SFC_GET_INSTRUMENT, &instrument, sizeof(instrument)) != SF_TRUE) return false;
    if (instrument.loop_count <= 0 || instrument.loops[0].mode == SF_LOOP_NONE) return false;
    // A loop that is empty or runs backwards counts as none, and the caller's loop is left as it
    // was.
    if (instrument.loops[0].end <= instrument.loops[0].start) return false;
    loop.start = instrument.loops[0].start;
    loop.end = instrument.loops[0].end;
    return true;
}

bool SetWavLoop(SNDFILE* file, const SoundLoop& loop) {
    SF_INSTRUMENT instrument{};
    instrument.basenote = kMiddleC;
    instrument.key_hi = kHighestNote;
    instrument.velocity_lo = kLowestVelocity;
    instrument.velocity_hi = kHighestVelocity;
    instrument.loop_count = 1;
    instrument.loops[0].mode = SF_LOOP_FORWARD;
    instrument.loops[0].start = loop.start;
    instrument.loops[0].end = loop.end;
    return sf_command(file, SFC_SET_INSTRUMENT, &instrument, sizeof(instrument)) == SF_TRUE;
}

std::string AiffInstrumentChunk(std::uint16_t beginId, std::uint16_t endId) {
    std::string chunk = "INST";
    // The size is big-endian and leaves out the 8 header bytes, so 20 goes out as 00 00 00 14 in
    // hex. The 6 single bytes and 7 two-byte words below must add up to it (6 + 14).
    for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(static_cast<char>((kInstBodyBytes >> shift) & 0xFF));
    chunk += {kMiddleC, 0, 0, kHighestNote, kLowestVelocity, kHighestVelocity};
    PutBe16(chunk, 0);  // gain
    PutBe16(chunk, kForwardLoop);
    PutBe16(chunk, beginId);
    PutBe16(chunk, endId);
    PutBe16(chunk, kNoLoop);
    PutBe16(chunk, 0);
    PutBe16(chunk, 0);
    return chunk;
}

}  // namespace hostkit
