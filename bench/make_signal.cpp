// qrb_bench_signal SECONDS OUT.wav (or - for standard output): a 44.1 kHz
// 16-bit stereo WAV of a generated signal that an MP3 encoder has real work
// with: two slowly gliding tones, a few partials each, over soft noise.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint32_t kRate = 44100;
constexpr std::uint32_t kChannels = 2;
constexpr std::uint32_t kBytesPerSample = 2;
constexpr std::uint32_t kChunkFrames = 4096;
constexpr double kPi = 3.14159265358979323846;
constexpr int kPartials = 4;

// One voice feeds one channel; phase carries over from sample to sample and across chunks.
struct Voice {
    double base;     // Hz
    double glide;    // Hz of the slow glide around base
    double glideHz;  // rate of the glide
    double phase;
};

// Appends the lowest bytes of value, least significant first, as WAV fields need: 44100 in 4 bytes
// becomes 44 AC 00 00.
void PutLe(std::vector<unsigned char>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// The 36 counts what follows the RIFF size field apart from the samples: 4 for WAVE, 24 for the
// fmt chunk and 8 for the data chunk's head. One second holds 176400 data bytes, so the RIFF size
// is 176436.
std::vector<unsigned char> WavHeader(std::uint32_t dataBytes) {
    std::vector<unsigned char> h;
    const char* riff = "RIFF";
    h.insert(h.end(), riff, riff + 4);
    PutLe(h, 36 + dataBytes, 4);
    const char* wave = "WAVEfmt ";
    h.insert(h.end(), wave, wave + 8);
    PutLe(h, 16, 4);
    PutLe(h, 1, 2);  // PCM
    PutLe(h, kChannels, 2);
    PutLe(h, kRate, 4);
    PutLe(h, kRate * kChannels * kBytesPerSample, 4);
    PutLe(h, kChannels * kBytesPerSample, 2);
    PutLe(h, 8 * kBytesPerSample, 2);
    const char* data = "data";
    h.insert(h.end(), data, data + 4);
    PutLe(h, dataBytes, 4);
    return h;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::atoi(argv[1]) <= 0) {
        std::fprintf(stderr, "usage: qrb_bench_signal SECONDS OUT.wav|-\n");
        return 2;
    }
    const std::uint64_t frames = static_cast<std::uint64_t>(std::atoi(argv[1])) * kRate;
    const std::uint64_t dataBytes = frames * kChannels * kBytesPerSample;
    // Both size fields are 32 bits wide, and the larger one adds 36. The longest signal accepted
    // is 24347 seconds; the 64-bit arithmetic above keeps the product from wrapping before this
    // test.
    if (dataBytes > 0xFFFFFFFFull - 36) {
        std::fprintf(stderr, "qrb_bench_signal: too long for a WAV file\n");
        return 2;
    }
    const bool toStdout = std::strcmp(argv[2], "-") == 0;
    std::FILE* out = toStdout ? stdout : std::fopen(argv[2], "wb");
    if (out == nullptr) {
        std::perror(argv[2]);
        return 1;
    }
    const std::vector<unsigned char> header = WavHeader(static_cast<std::uint32_t>(dataBytes));
    std::fwrite(header.data(), 1, header.size(), out);

    Voice voices[kChannels] = {{440.0, 60.0, 0.11, 0.0}, {659.0, 80.0, 0.07, 0.0}};
    // The fixed seed makes the noise sequence the same on every run.
    std::uint32_t noise = 0x12345678u;
    std::vector<unsigned char> chunk;
    chunk.reserve(kChunkFrames * kChannels * kBytesPerSample);
    for (std::uint64_t done = 0; done < frames;) {
        chunk.clear();
        const std::uint64_t n = frames - done < kChunkFrames ? frames - done : kChunkFrames;
        for (std::uint64_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(done + i) / kRate;
            for (Voice& v : voices) {
                const double hz = v.base + v.glide * std::sin(2 * kPi * v.glideHz * t);
                // The phase is summed step by step because the frequency moves; computing it as hz
                // times t would bend the pitch further as t grows.
                v.phase += 2 * kPi * hz / kRate;
                // One subtraction is enough, as a step is far below a full turn. The partials are
                // whole multiples of the phase, so the wrap leaves no click.
                if (v.phase > 2 * kPi) v.phase -= 2 * kPi;
                double s = 0;
                for (int p = 1; p <= kPartials; ++p) s += std::sin(p * v.phase) / (p * p);
                // Unsigned wraparound is the generator's modulus. Its top 24 bits scale to a hiss
                // from -0.04 to just under 0.04, and both channels draw from the one sequence.
                noise = noise * 1664525u + 1013904223u;
                const double hiss = (static_cast<double>(noise >> 8) / (1u << 24) - 0.5) * 0.08;
                const double value = 0.35 * s + hiss;
                // The partials sum to at most 1 + 1/4 + 1/9 + 1/16, about 1.42, so value stays
                // within about 0.54 and the cast to 16 bits cannot overflow.
                const auto sample = static_cast<std::int16_t>(std::lround(value * 32767.0));
                PutLe(chunk, static_cast<std::uint16_t>(sample), 2);
            }
        }
        if (std::fwrite(chunk.data(), 1, chunk.size(), out) != chunk.size()) {
            std::perror("qrb_bench_signal");
            return 1;
        }
        done += n;
    }
    // Closing writes out what is still buffered, so a write error may first show here.
    if (!toStdout && std::fclose(out) != 0) return 1;
    return 0;
}
