// qrb decode: the sound of a QRB file, played through the module's
// decompressor from a start time, into a sound file with the anchors as
// labelled cue points.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "hostkit/codec/player.h"
#include "hostkit/codec/sound_file_writer.h"
#include "hostkit/core/host.h"
#include "kel/ref.h"
#include "qrb/commands/command.h"
#include "qrb/commands/start_time.h"
#include "qrb/input_file.h"
#include "qrb/output_file.h"
#include "qrb/progress.h"
#include "qrb/tool_error.h"
#include "qrb/tool_host.h"

namespace qrbtool {

namespace {

constexpr std::uint32_t kPcmSampleBytes = 2;
constexpr std::uint64_t kSilenceFrames = 4096;
// Sample frames of silence that may end a sound whose frames hold a little
// fewer samples than its header states (a few MPEG frames). A header that
// states more than that beyond its frames is refused, rather than written
// out as gigabytes of silence.
constexpr std::uint64_t kMaxPadFrames = 8 * 1152;

void RunDecode(const std::string& input, const std::string& output, double startSeconds) {
    CheckInputFile(input);
    ImportedSound sound(input);
    const SoundFormatRecord& d = sound.description();
    if (d.sampleRate <= 0) throw ToolError(input, "the sample rate is not positive", kResInvalidFile);
    if (d.channels <= 0 || d.channels > 2) throw ToolError(input, "the channel count is not 1 or 2", kResInvalidFile);
    if (d.frameCount < 0) throw ToolError(input, "the frame count is negative", kResInvalidFile);
    const auto channels = static_cast<std::uint32_t>(d.channels);
    const auto total = static_cast<std::uint64_t>(d.frameCount);
    const auto startFrame = static_cast<std::uint64_t>(std::llround(startSeconds * d.sampleRate));
    if (startFrame > total) {
        char length[32];
        std::snprintf(length, sizeof(length), "%.3f s", static_cast<double>(total) / d.sampleRate);
        throw ToolError(input, std::string("the start lies past the end of the sound (") + length + ")");
    }
    const std::uint32_t frameBytes = channels * kPcmSampleBytes;
    const std::uint64_t startByte = startFrame * frameBytes;
    if (startByte > UINT32_MAX) throw ToolError(input, "the start lies beyond what the decompressor can seek to");

    std::vector<hostkit::SoundCue> cues;
    for (const hostkit::ReceivedAnchor& a : sound.anchors()) {
        if (a.frame < 0 || static_cast<std::uint64_t>(a.frame) < startFrame) continue;
        cues.push_back(hostkit::SoundCue{static_cast<std::uint32_t>(a.frame - startFrame), a.label});
    }
    OutputFile out(output);
    hostkit::SoundFileWriter::Kind kind{};
    if (!hostkit::SoundFileWriter::KindOf(output, kind))
        throw ToolError(output, "the extension names no sound file kind (use .wav, .aiff or .flac)");
    hostkit::SoundFileWriter writer(out.temporaryPath(), kind, d.sampleRate, static_cast<int>(channels), cues);
    // Every failure of the writer is reported about the name the user gave.
    const auto check = [&](bool done) {
        if (!done) throw WriteFailure(output, writer.systemError(), writer.error());
    };
    check(writer.open());
    if (!writer.keepsCues() && !cues.empty())
        std::fprintf(stderr, "qrb: %s: FLAC keeps no cue points; %zu anchor%s left out\n", output.c_str(),
                     cues.size(), cues.size() == 1 ? "" : "s");
    const std::uint64_t wanted = total - startFrame;
    std::uint64_t written = 0;
    Progress progress("decoding", wanted);
    std::vector<std::uint8_t> pending;
    std::vector<std::int16_t> frames;
    const hostkit::PcmSink sink = [&](const std::uint8_t* data, std::uint32_t size) -> KelResult {
        pending.insert(pending.end(), data, data + size);
        const std::uint64_t whole = pending.size() / frameBytes;
        const std::uint64_t take = std::min(whole, wanted - written);
        if (take > 0) {
            frames.resize(static_cast<std::size_t>(take * channels));
            std::memcpy(frames.data(), pending.data(), static_cast<std::size_t>(take * frameBytes));
            check(writer.write(frames.data(), take));
            written += take;
            progress.update(written);
        }
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(whole * frameBytes));
        return kResOk;
    };

    auto description = KelRef<hostkit::FormatObject>::Adopt(new hostkit::FormatObject(d));
    hostkit::PlayOptions options;
    options.startByte = static_cast<std::uint32_t>(startByte);
    const KelResult r = hostkit::PlayQrbSound(Session().module(), sound.data(), description.get(), options, sink, nullptr);
    Check(r, input, "cannot decode the sound");
    // A sound whose frames hold a few samples fewer than it states ends in silence.
    if (wanted - written > kMaxPadFrames)
        throw ToolError(input, "the frames hold " + std::to_string(startFrame + written) + " of the " +
                                   std::to_string(total) + " sample frames the header states",
                        kResInvalidFile);
    const std::vector<std::int16_t> silence(static_cast<std::size_t>(kSilenceFrames * channels), 0);
    while (written < wanted) {
        const std::uint64_t n = std::min(kSilenceFrames, wanted - written);
        check(writer.write(silence.data(), n));
        written += n;
    }
    progress.finish();

    check(writer.finish());
    out.commit();
}

// The values of decode's command line.
struct DecodeArguments {
    std::string input;
    std::string output;
    std::string start = "0";
};

}  // namespace

void AddDecodeOptions(CLI::App& cmd) {
    DecodeArguments& a = CommandValues<DecodeArguments>();
    cmd.add_option("IN", a.input, "The QRB file")->required();
    cmd.add_option("-o,--output", a.output, "The sound file to write; its extension names the kind")->required();
    cmd.add_option("--start", a.start, "Where playback starts: seconds (1.5) or milliseconds (2500ms)")
        ->check([](const std::string& text) {
            double s = 0;
            return ParseStartTime(text, s) ? std::string() : std::string("not a time: ") + text;
        });
}

void RunDecodeCommand(const CLI::App&) {
    const DecodeArguments& a = CommandValues<DecodeArguments>();
    double seconds = 0;
    ParseStartTime(a.start, seconds);
    RunDecode(a.input, a.output, seconds);
}

}  // namespace qrbtool
