// qrb_make_sound: writes a short 16-bit WAV test sound (a tone gliding in
// pitch, with a fade; or, with --bursts, silence with a burst of noise at
// each cue point, every quarter second without cues) and labelled cue
// points ("cue " and LIST/adtl/labl).
//
//   qrb_make_sound OUT.wav [--rate HZ] [--seconds S] [--channels N] [--bursts 1] [--cue FRAME:LABEL]...
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kAmplitude = 12000.0;
constexpr double kLowHz = 330.0;
constexpr double kHighHz = 660.0;

void Le32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void Le16(std::string& s, std::uint16_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}

struct Cue {
    std::uint32_t frame;
    std::string label;
};

constexpr std::uint32_t kMaxChannels = 8;
constexpr double kBurstSeconds = 0.04;
constexpr double kBurstSpacingSeconds = 0.25;
constexpr std::uint32_t kNoiseMultiplier = 1664525u;
constexpr std::uint32_t kNoiseIncrement = 1013904223u;

// Silence with a burst of white noise at each onset (the cue points, or every
// quarter second): a signal whose every shift shows.
std::string Bursts(std::uint32_t frames, std::uint32_t rate, std::uint32_t channels, const std::vector<Cue>& cues) {
    std::vector<std::uint32_t> onsets;
    for (const Cue& c : cues) onsets.push_back(c.frame);
    if (onsets.empty())
        for (double t = kBurstSpacingSeconds / 2; t * rate < frames; t += kBurstSpacingSeconds)
            onsets.push_back(static_cast<std::uint32_t>(t * rate));
    const auto length = static_cast<std::uint32_t>(kBurstSeconds * rate);
    std::vector<std::int16_t> samples(static_cast<std::size_t>(frames) * channels, 0);
    std::uint32_t seed = 1;
    for (std::uint32_t onset : onsets)
        for (std::uint32_t n = onset; n < onset + length && n < frames; ++n)
            for (std::uint32_t c = 0; c < channels; ++c) {
                seed = seed * kNoiseMultiplier + kNoiseIncrement;
                const double unit = static_cast<double>(seed >> 8) / static_cast<double>(1u << 24) * 2.0 - 1.0;
                samples[static_cast<std::size_t>(n) * channels + c] = static_cast<std::int16_t>(std::lround(kAmplitude * unit));
            }
    std::string data;
    for (std::int16_t s : samples) Le16(data, static_cast<std::uint16_t>(s));
    return data;
}

int Usage() {
    std::fprintf(stderr, "usage: qrb_make_sound OUT.wav [--rate HZ] [--seconds S] [--channels N] [--bursts 1] "
                         "[--cue FRAME:LABEL]...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    std::string out = argv[1];
    std::uint32_t rate = 22050, channels = 1;
    double seconds = 2.0;
    bool bursts = false;
    std::vector<Cue> cues;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) return Usage();
        const std::string v = argv[++i];
        if (a == "--rate") {
            rate = static_cast<std::uint32_t>(std::strtoul(v.c_str(), nullptr, 10));
        } else if (a == "--seconds") {
            seconds = std::strtod(v.c_str(), nullptr);
        } else if (a == "--bursts") {
            bursts = v != "0";
        } else if (a == "--channels") {
            channels = static_cast<std::uint32_t>(std::strtoul(v.c_str(), nullptr, 10));
        } else if (a == "--cue") {
            const std::size_t colon = v.find(':');
            if (colon == std::string::npos) return Usage();
            cues.push_back(Cue{static_cast<std::uint32_t>(std::strtoul(v.c_str(), nullptr, 10)), v.substr(colon + 1)});
        } else {
            return Usage();
        }
    }
    if (rate == 0 || channels == 0 || channels > kMaxChannels || !(seconds > 0)) return Usage();
    const auto frames = static_cast<std::uint32_t>(seconds * rate);
    std::string data;
    if (bursts) {
        data = Bursts(frames, rate, channels, cues);
    }
    double phase = 0;
    for (std::uint32_t n = 0; n < frames && !bursts; ++n) {
        const double t = static_cast<double>(n) / frames;
        phase += 2 * kPi * (kLowHz + (kHighHz - kLowHz) * t) / rate;
        const double envelope = std::sin(kPi * t);
        for (std::uint32_t c = 0; c < channels; ++c) {
            const double v = kAmplitude * envelope * std::sin(phase * (c + 1));
            Le16(data, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v))));
        }
    }
    std::string body = "WAVE";
    body += "fmt ";
    Le32(body, 16);
    Le16(body, 1);
    Le16(body, static_cast<std::uint16_t>(channels));
    Le32(body, rate);
    Le32(body, rate * channels * 2);
    Le16(body, static_cast<std::uint16_t>(channels * 2));
    Le16(body, 16);
    body += "data";
    Le32(body, static_cast<std::uint32_t>(data.size()));
    body += data;
    if (!cues.empty()) {
        body += "cue ";
        Le32(body, 4 + 24 * static_cast<std::uint32_t>(cues.size()));
        Le32(body, static_cast<std::uint32_t>(cues.size()));
        for (std::size_t i = 0; i < cues.size(); ++i) {
            Le32(body, static_cast<std::uint32_t>(i + 1));
            Le32(body, cues[i].frame);
            body += "data";
            Le32(body, 0);
            Le32(body, 0);
            Le32(body, cues[i].frame);
        }
        std::string adtl = "adtl";
        for (std::size_t i = 0; i < cues.size(); ++i) {
            std::string text = cues[i].label;
            text.push_back('\0');
            adtl += "labl";
            Le32(adtl, 4 + static_cast<std::uint32_t>(text.size()));
            Le32(adtl, static_cast<std::uint32_t>(i + 1));
            adtl += text;
            if (text.size() % 2) adtl.push_back('\0');
        }
        body += "LIST";
        Le32(body, static_cast<std::uint32_t>(adtl.size()));
        body += adtl;
    }
    std::string file = "RIFF";
    Le32(file, static_cast<std::uint32_t>(body.size()));
    file += body;
    std::FILE* f = std::fopen(out.c_str(), "wb");
    if (f == nullptr || std::fwrite(file.data(), 1, file.size(), f) != file.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "qrb_make_sound: %s: cannot write\n", out.c_str());
        return 1;
    }
    return 0;
}
