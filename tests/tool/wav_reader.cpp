/*
 * Checks the RIFF/WAVE header of a file, then walks its chunks from byte 12 and gathers format,
 * samples, cue positions and labels into one WavFile. A bad header records a test failure and
 * returns the empty result, so the calling test goes on.
 */
#include <cstring>

#include "tool_fixture.h"

namespace qrbtooltest {

namespace {
// The top byte is cast first because shifting it as an int could reach the sign bit.
std::uint32_t Le32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }
}  // namespace

WavFile ReadWav(const std::string& path) {
    const std::vector<std::uint8_t> b = ReadFileBytes(path);
    WavFile w;
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
        ADD_FAILURE() << path << " is no WAV file";
        return w;
    }
    EXPECT_EQ(Le32(b.data() + 4), b.size() - 8) << "RIFF size";
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const std::string id(reinterpret_cast<const char*>(b.data() + at), 4);
        const std::uint32_t size = Le32(b.data() + at + 4);
        const std::uint8_t* body = b.data() + at + 8;
        // A chunk that claims more than the file holds ends the walk; what earlier chunks gave is
        // kept.
        if (at + 8 + size > b.size()) break;
        if (id == "fmt ") {
            w.channels = static_cast<std::uint16_t>(body[2] | (body[3] << 8));
            w.rate = Le32(body + 4);
        }
        if (id == "data") {
            w.dataBytes = size;
            // An odd last byte makes no sample: size 5 gives 2 samples while dataBytes stays 5.
            w.samples.resize(size / 2);
            for (std::size_t i = 0; i < w.samples.size(); ++i)
                w.samples[i] = static_cast<std::int16_t>(body[2 * i] | (body[2 * i + 1] << 8));
        }
        if (id == "cue ")
            for (std::uint32_t i = 0; i < Le32(body) && 4 + 24 * (i + 1) <= size; ++i)
                w.cuePositions.push_back(Le32(body + 4 + 24 * i + 20));
        if (id == "LIST" && size >= 4 && std::memcmp(body, "adtl", 4) == 0) {
            for (std::size_t p = 4; p + 8 <= size;) {
                const std::uint32_t n = Le32(body + p + 4);
                if (std::memcmp(body + p, "labl", 4) == 0 && n >= 4)
                    w.labels.emplace_back(reinterpret_cast<const char*>(body + p + 12), strnlen(reinterpret_cast<const char*>(body + p + 12), n - 4));
                p += 8 + n + (n % 2);
            }
        }
        // Chunks start at even offsets, so a body of 5 bytes moves on by 14, not 13.
        at += 8 + size + (size % 2);
    }
    return w;
}

}  // namespace qrbtooltest
