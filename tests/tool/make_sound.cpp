// qrb_make_sound: writes a short 16-bit WAV test sound (a tone gliding in
// pitch, with a fade; or, with --bursts, silence with a burst of noise at
// each cue point, every quarter second without cues; or, with --clicks,
// silence with a one-sample click of full scale there, its sign changing
// from one to the next) and labelled cue points ("cue " and LIST/adtl/labl).
//
//   qrb_make_sound OUT.wav [--rate HZ] [--seconds S] [--channels N] [--bursts 1] [--clicks 1] [--cue FRAME:LABEL]...
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hostkit/codec/sound_file_writer.h"

namespace {

// Turns the command line into a rate, a length, a channel count and a list of cues, fills one
// buffer of 16-bit samples and passes it with the cues to hostkit::WriteSoundFile. The samples
// come from Bursts or from the glide loop in main, and both interleave them: channel c of frame n
// lies at n * channels + c. The noise starts from a fixed seed and nothing else varies, so equal
// arguments give equal samples. The exit code is 0 when the file is written, 1 when it cannot be
// and 2 for bad arguments.
constexpr double kPi = 3.14159265358979323846;
constexpr double kAmplitude = 12000.0;
constexpr double kLowHz = 330.0;
constexpr double kHighHz = 660.0;

constexpr std::uint32_t kMaxChannels = 8;
constexpr double kBurstSeconds = 0.04;
constexpr double kBurstSpacingSeconds = 0.25;
constexpr std::uint32_t kNoiseMultiplier = 1664525u;
constexpr std::uint32_t kNoiseIncrement = 1013904223u;

// The onsets of bursts and clicks: the cue points, or every quarter second.
std::vector<std::uint32_t> Onsets(std::uint32_t frames, std::uint32_t rate, const std::vector<hostkit::SoundCue>& cues) {
    std::vector<std::uint32_t> onsets;
    for (const hostkit::SoundCue& c : cues) onsets.push_back(c.frame);
    if (onsets.empty())
        for (double t = kBurstSpacingSeconds / 2; t * rate < frames; t += kBurstSpacingSeconds)
            onsets.push_back(static_cast<std::uint32_t>(t * rate));
    return onsets;
}

// Silence with a click of full scale at each onset, of alternating sign.
std::vector<std::int16_t> Clicks(std::uint32_t frames, std::uint32_t rate, std::uint32_t channels,
                                 const std::vector<hostkit::SoundCue>& cues) {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(frames) * channels, 0);
    bool up = true;
    for (std::uint32_t onset : Onsets(frames, rate, cues)) {
        if (onset >= frames) continue;
        for (std::uint32_t c = 0; c < channels; ++c)
            samples[static_cast<std::size_t>(onset) * channels + c] = up ? INT16_MAX : INT16_MIN;
        up = !up;
    }
    return samples;
}

// Silence with a burst of white noise at each onset: a signal whose every
// shift shows.
std::vector<std::int16_t> Bursts(std::uint32_t frames, std::uint32_t rate, std::uint32_t channels,
                                 const std::vector<hostkit::SoundCue>& cues) {
    const std::vector<std::uint32_t> onsets = Onsets(frames, rate, cues);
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
    return samples;
}

int Usage() {
    std::fprintf(stderr, "usage: qrb_make_sound OUT.wav [--rate HZ] [--seconds S] [--channels N] [--bursts 1] "
                         "[--clicks 1] [--cue FRAME:LABEL]...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    std::string out = argv[1];
    std::uint32_t rate = 22050, channels = 1;
    double seconds = 2.0;
    bool bursts = false;
    bool clicks = false;
    std::vector<hostkit::SoundCue> cues;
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
        } else if (a == "--clicks") {
            clicks = v != "0";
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
    if (rate == 0 || channels == 0 || channels > kMaxChannels || !(seconds > 0)) return Usage();
    const auto frames = static_cast<std::uint32_t>(seconds * rate);
    std::vector<std::int16_t> samples;
    if (bursts) samples = Bursts(frames, rate, channels, cues);
    else if (clicks) samples = Clicks(frames, rate, channels, cues);
    double phase = 0;
    for (std::uint32_t n = 0; n < frames && !bursts && !clicks; ++n) {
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
