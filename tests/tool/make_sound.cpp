// qrb_make_sound: writes a short 16-bit WAV test sound (a tone gliding in
// pitch, with a fade) and labelled cue points ("cue " and LIST/adtl/labl).
//
//   qrb_make_sound OUT.wav [--rate HZ] [--seconds S] [--channels N] [--cue FRAME:LABEL]...
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sound_file_writer.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kAmplitude = 12000.0;
constexpr double kLowHz = 330.0;
constexpr double kHighHz = 660.0;

int Usage() {
    std::fprintf(stderr, "usage: qrb_make_sound OUT.wav [--rate HZ] [--seconds S] [--channels N] [--cue FRAME:LABEL]...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    std::string out = argv[1];
    std::uint32_t rate = 22050, channels = 1;
    double seconds = 2.0;
    std::vector<hostkit::SoundCue> cues;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) return Usage();
        const std::string v = argv[++i];
        if (a == "--rate") {
            rate = static_cast<std::uint32_t>(std::strtoul(v.c_str(), nullptr, 10));
        } else if (a == "--seconds") {
            seconds = std::strtod(v.c_str(), nullptr);
        } else if (a == "--channels") {
            channels = static_cast<std::uint32_t>(std::strtoul(v.c_str(), nullptr, 10));
        } else if (a == "--cue") {
            const std::size_t colon = v.find(':');
            if (colon == std::string::npos) return Usage();
            cues.push_back(hostkit::SoundCue{static_cast<std::uint32_t>(std::strtoul(v.c_str(), nullptr, 10)), v.substr(colon + 1)});
        } else {
            return Usage();
        }
    }
    if (rate == 0 || channels == 0 || channels > 2 || !(seconds > 0)) return Usage();
    const auto frames = static_cast<std::uint32_t>(seconds * rate);
    std::vector<std::int16_t> samples;
    double phase = 0;
    for (std::uint32_t n = 0; n < frames; ++n) {
        const double t = static_cast<double>(n) / frames;
        phase += 2 * kPi * (kLowHz + (kHighHz - kLowHz) * t) / rate;
        const double envelope = std::sin(kPi * t);
        for (std::uint32_t c = 0; c < channels; ++c) {
            const double v = kAmplitude * envelope * std::sin(phase * (c + 1));
            samples.push_back(static_cast<std::int16_t>(std::lround(v)));
        }
    }
    if (!hostkit::WriteSoundFile(out, hostkit::SoundFileWriter::Kind::Wav, static_cast<int>(rate),
                                 static_cast<int>(channels), samples, cues)) {
        std::fprintf(stderr, "qrb_make_sound: %s: cannot write\n", out.c_str());
        return 1;
    }
    return 0;
}
