/*
 * Builds sound files with one loop in memory or through libsndfile, and reads loops back by two
 * independent routes, libsndfile's instrument data and the raw bytes of a RIFF chunk. Both writers
 * take their samples from the same burst generator, so equal frame counts give equal sound. The
 * AIFF writer nests its pieces: big-endian helpers fill chunk bodies, each body is wrapped with
 * its id and size, and the whole is wrapped once more as FORM.
 */
#include "looped_files.h"

#include <sndfile.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace qrbtooltest {

namespace {

constexpr std::uint32_t kBurstEvery = 2000;
constexpr std::uint32_t kBurstFrames = 200;

// The seed is fixed and advances only inside bursts, so runs repeat exactly while successive
// bursts differ. Frames 0 to 199 are noise, 200 to 1999 stay zero, and frame 2000 starts the next
// burst.
std::vector<std::int16_t> Bursts(std::uint32_t frames) {
    std::vector<std::int16_t> samples(frames, 0);
    std::uint32_t seed = 7;
    for (std::uint32_t n = 0; n < frames; ++n) {
        if (n % kBurstEvery >= kBurstFrames) continue;
        seed = seed * 1664525u + 1013904223u;
        // The top 12 bits give 0 to 4095, shifted here to -2048 to 2047, well inside 16 bits.
        samples[n] = static_cast<std::int16_t>(static_cast<int>(seed >> 20) - 2048);
    }
    return samples;
}

void Be16(std::string& out, std::uint32_t v) {
    out.push_back(static_cast<char>(v >> 8 & 0xFF));
    out.push_back(static_cast<char>(v & 0xFF));
}
void Be32(std::string& out, std::uint32_t v) {
    Be16(out, v >> 16);
    Be16(out, v & 0xFFFF);
}
// The size counts the body without its pad byte: a 5-byte body is stored with size 5 but takes 14
// bytes in all.
std::string Chunk(const char* id, const std::string& body) {
    std::string out(id, 4);
    Be32(out, static_cast<std::uint32_t>(body.size()));
    out += body;
    if (body.size() % 2 != 0) out.push_back('\0');
    return out;
}
// The sample rate as an 80-bit extended float, for whole rates.
std::string Extended(std::uint32_t rate) {
    int exponent = 31;
    std::uint32_t mantissa = rate;
    // Shifts the leading one to the top bit, which this format stores explicitly. 22050 takes 17
    // shifts, leaving exponent 14 and mantissa 0xAC440000. The rate must be above zero, or no bit
    // ever arrives there.
    while ((mantissa & 0x80000000u) == 0) {
        mantissa <<= 1;
        --exponent;
    }
    std::string out;
    Be16(out, static_cast<std::uint32_t>(16383 + exponent));
    Be32(out, mantissa);
    Be32(out, 0);
    return out;
}
// The length byte counts towards the padding: "beg loop" takes 1 + 8 bytes and gets a pad, "cue"
// takes 1 + 3 and gets none.
std::string Marker(std::uint16_t id, std::uint32_t position, const std::string& name) {
    std::string out;
    Be16(out, id);
    Be32(out, position);
    out.push_back(static_cast<char>(name.size()));
    out += name;
    if ((name.size() + 1) % 2 != 0) out.push_back('\0');
    return out;
}

// The top byte is widened first, as shifting it by 24 as an int could reach the sign bit.
std::uint32_t Le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24; }

}  // namespace

void WriteLoopedWav(const std::string& path, int rate, std::uint32_t frames, const FileLoop& loop) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (f == nullptr) return;
    SF_INSTRUMENT instrument{};
    instrument.basenote = 60;
    instrument.key_hi = 127;
    instrument.velocity_hi = 127;
    instrument.loop_count = 1;
    instrument.loops[0].mode = SF_LOOP_FORWARD;
    instrument.loops[0].start = loop.start;
    instrument.loops[0].end = loop.end;
    // Set before any samples are written, since the loop belongs to the header.
    sf_command(f, SFC_SET_INSTRUMENT, &instrument, sizeof(instrument));
    const std::vector<std::int16_t> samples = Bursts(frames);
    sf_writef_short(f, samples.data(), frames);
    sf_close(f);
}

void WriteLoopedAiff(const std::string& path, int rate, std::uint32_t frames, const FileLoop& loop,
                     std::uint32_t cueFrame) {
    std::string comm;
    Be16(comm, 1);  // channels
    Be32(comm, frames);
    Be16(comm, 16);  // bits
    comm += Extended(static_cast<std::uint32_t>(rate));
    std::string mark;
    // Must equal the number of markers appended next.
    Be16(mark, 3);
    mark += Marker(1, loop.start, "beg loop") + Marker(2, loop.end, "end loop") + Marker(3, cueFrame, "cue");
    std::string inst = {60, 0, 0, 127, 1, 127};
    Be16(inst, 0);  // gain
    Be16(inst, 1);  // sustain loop: forward, markers 1 and 2
    Be16(inst, 1);
    Be16(inst, 2);
    Be16(inst, 0);  // no release loop
    Be16(inst, 0);
    Be16(inst, 0);
    std::string ssnd;
    Be32(ssnd, 0);
    Be32(ssnd, 0);
    for (const std::int16_t s : Bursts(frames)) Be16(ssnd, static_cast<std::uint16_t>(s));
    const std::string body = "AIFF" + Chunk("COMM", comm) + Chunk("MARK", mark) + Chunk("INST", inst) + Chunk("SSND", ssnd);
    std::ofstream(path, std::ios::binary) << Chunk("FORM", body);
}

// Leaves the caller's loop untouched when it returns false.
bool ReadFileLoop(const std::string& path, FileLoop& loop) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (f == nullptr) return false;
    SF_INSTRUMENT instrument{};
    const bool got = sf_command(f, SFC_GET_INSTRUMENT, &instrument, sizeof(instrument)) == SF_TRUE &&
                     instrument.loop_count > 0;
    sf_close(f);
    if (!got) return false;
    loop.start = instrument.loops[0].start;
    loop.end = instrument.loops[0].end;
    return true;
}

bool ReadSmplChunk(const std::string& path, FileLoop& stored) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // After RIFF, size, WAVE: chunks of id, size, body.
    constexpr std::size_t kLoopsAt = 36, kLoopStartAt = 8;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::uint32_t size = Le32(&bytes[at + 4]);
        // The loop records start 36 bytes into the body and take 24 bytes each, so a body under 60
        // bytes is passed over.
        if (std::memcmp(&bytes[at], "smpl", 4) == 0 && size >= kLoopsAt + 24 && at + 8 + size <= bytes.size()) {
            const unsigned char* loop = &bytes[at + 8 + kLoopsAt];
            stored.start = Le32(loop + kLoopStartAt);
            stored.end = Le32(loop + kLoopStartAt + 4);
            // Offset 28 holds the loop count; with a count of zero the result is false although
            // the fields were filled.
            return Le32(&bytes[at + 8 + 28]) > 0;
        }
        at += 8 + size + (size & 1);
    }
    return false;
}

}  // namespace qrbtooltest
