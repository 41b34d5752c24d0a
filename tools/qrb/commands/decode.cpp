// qrb decode: the sound of a QRB file, played through the module's
// decompressor from a start time, into a sound file with the anchors as
// labelled cue points.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "hostkit/codec/loop_frames.h"
#include "hostkit/codec/player.h"
#include "hostkit/codec/sound_file_writer.h"
#include "hostkit/core/bytes_and_units.h"
#include "hostkit/core/host.h"
#include "kel/ref.h"
#include "qrb/anchor_files.h"
#include "qrb/commands/command.h"
#include "qrb/commands/jobs_option.h"
#include "qrb/commands/start_time.h"
#include "qrb/input_file.h"
#include "qrb/input_spool.h"
#include "qrb/label_intake.h"
#include "qrb/label_text.h"
#include "qrb/output_checks.h"
#include "qrb/output_file.h"
#include "qrb/passed_over.h"
#include "qrb/progress.h"
#include "qrb/time_text.h"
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

// The name of a file without its folder.
std::string BaseNameOf(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The loop in frames of the output, moved by the start; false when there
// is none, or it begins before the start (said in a line).
bool OutputLoop(const std::string& output, const SoundFormatRecord& d, std::uint64_t startFrame,
                hostkit::SoundLoop& loop) {
    if (d.savedLoopEndMs == 0) return false;
    const std::uint64_t start = hostkit::LoopFrameForMs(d.savedLoopStartMs, d.sampleRate);
    const std::uint64_t end = hostkit::LoopFrameForMs(d.savedLoopEndMs, d.sampleRate);
    if (end <= start || end > static_cast<std::uint64_t>(d.frameCount)) return false;
    if (start < startFrame) {
        std::fprintf(stderr, "qrb: %s: the loop (%u to %u ms) begins before the start; it is left out\n",
                     output.c_str(), d.savedLoopStartMs, d.savedLoopEndMs);
        return false;
    }
    loop.start = static_cast<std::uint32_t>(start - startFrame);
    loop.end = static_cast<std::uint32_t>(end - startFrame);
    return true;
}

// A FLAC file's CUESHEET comment: the anchors as a CUE sheet of the file,
// or nothing (said in a line) when there are more than a sheet holds.
std::string CueSheetComment(const std::string& output, const std::vector<hostkit::SoundCue>& cues, std::int32_t rate) {
    LabelFileContent content;
    for (const hostkit::SoundCue& c : cues)
        content.anchors.push_back(
            TextAnchor{static_cast<std::uint32_t>(std::uint64_t{c.frame} * hostkit::kMsPerSecond /
                                                  static_cast<std::uint64_t>(rate)),
                       c.label});
    try {
        return AnchorFileText(output, AnchorFileKind::CueSheet, content, BaseNameOf(output));
    } catch (const ToolError& e) {
        std::fprintf(stderr, "qrb: %s: the labels are left out of the CUESHEET comment: %s\n", output.c_str(), e.what());
        return std::string();
    }
}

void RunDecode(const std::string& named, const std::string& output, double startSeconds, const LabelCodec& codec,
               const JobsChoice& jobs) {
    CheckOutputs({named}, {output});
    const std::string input = InputPath(named);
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
        // Labels go out as UTF-8 text, as editors write and read them now.
        cues.push_back(hostkit::SoundCue{static_cast<std::uint32_t>(a.frame - startFrame), codec.text(a.label)});
    }
    OutputFile out(output);
    hostkit::SoundFileWriter::Kind kind{};
    // A stream without an extension (standard output, /dev/null) takes a WAV.
    if (!hostkit::SoundFileWriter::KindOf(output, kind) && out.isStream() &&
        !std::filesystem::u8path(output).has_extension())
        kind = hostkit::SoundFileWriter::Kind::Wav;
    else if (!hostkit::SoundFileWriter::KindOf(output, kind))
        throw ToolError(output, "the extension names no sound file kind (use .wav, .aiff or .flac)");
    hostkit::SoundFileWriter writer(out.temporaryPath(), kind, d.sampleRate, static_cast<int>(channels), cues);
    hostkit::SoundLoop loop;
    if (OutputLoop(output, d, startFrame, loop)) {
        if (kind == hostkit::SoundFileWriter::Kind::Flac)
            std::fprintf(stderr, "qrb: %s: FLAC keeps no loop; the loop (%u to %u ms) is left out\n", output.c_str(),
                         d.savedLoopStartMs, d.savedLoopEndMs);
        else
            writer.setLoop(loop);
    }
    if (kind == hostkit::SoundFileWriter::Kind::Flac && !cues.empty())
        writer.setCueSheetComment(CueSheetComment(output, cues, d.sampleRate));
    // Every failure of the writer is reported about the name the user gave.
    const auto check = [&](bool done) {
        if (!done) throw WriteFailure(output, writer.systemError(), writer.error());
    };
    check(writer.open());
    if (cues.size() > writer.maxCues())
        std::fprintf(stderr, "qrb: %s: the file keeps %zu cue points; %zu anchors left out\n", output.c_str(),
                     writer.maxCues(), cues.size() - writer.maxCues());
    const std::uint64_t wanted = total - startFrame;
    std::uint64_t written = 0;
    Progress progress("decoding", wanted);
    std::vector<std::uint8_t> pending;
    std::vector<std::int16_t> frames;
    const hostkit::PcmSink sink = [&](const std::uint8_t* data, std::uint32_t size) -> KelResult {
        // Whole sample frames go straight on when no part of one waits.
        if (pending.empty()) {
            const std::uint64_t take = std::min<std::uint64_t>(size / frameBytes, wanted - written);
            if (take > 0) {
                frames.resize(static_cast<std::size_t>(take * channels));
                std::memcpy(frames.data(), data, static_cast<std::size_t>(take * frameBytes));
                check(writer.write(frames.data(), take));
                written += take;
                progress.update(written);
            }
            const std::uint32_t whole = size / frameBytes * frameBytes;
            pending.assign(data + whole, data + size);
            return kResOk;
        }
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
    ApplyJobs(jobs, options);
    ForgetPassedOver();
    const KelResult r = hostkit::PlayQrbSound(Session().module(), sound.data(), description.get(), options, sink, nullptr);
    ReportPassedOver(input);
    CheckPlayback(r, input, "cannot decode the sound; qrb verify says what is wrong with its data");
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
    std::string encoding = kDefaultLabelEncoding;
    JobsChoice jobs;
};

}  // namespace

void AddDecodeOptions(CLI::App& cmd) {
    DecodeArguments& a = CommandValues<DecodeArguments>();
    cmd.add_option("IN", a.input, "The QRB file")->required();
    cmd.add_option("-o,--output", a.output, "The sound file to write; its extension names the kind")->required();
    cmd.add_option("--start", a.start, std::string("Where playback starts: ") + kTimeForms)
        ->check([](const std::string& text) {
            double s = 0;
            return ParseStartTime(text, s) ? std::string() : NotATime(text);
        });
    cmd.add_option("--label-encoding", a.encoding,
                   "The code page of the anchor labels, by iconv's names (default WINDOWS-1252); the cue points "
                   "get them as UTF-8");
    AddJobsOption(cmd, a.jobs);
}

void RunDecodeCommand(const CLI::App&) {
    const DecodeArguments& a = CommandValues<DecodeArguments>();
    double seconds = 0;
    ParseStartTime(a.start, seconds);
    RunDecode(a.input, a.output, seconds, *LabelCodecFor("--label-encoding", a.encoding), a.jobs);
}

}  // namespace qrbtool
