// qrb encode and qrb wrap: a sound file (or a QRB file, decoded) or an MP3's
// frames into a QRB file, through the module's writer.
#include <cctype>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "codec_hooks.h"
#include "commands.h"
#include "dict.h"
#include "kel/ref.h"
#include "kel/ids.h"
#include "kel/module_interfaces.h"
#include "input_file.h"
#include "mp3_source.h"
#include "module_export.h"
#include "progress.h"
#include "progress_stream.h"
#include "sound_edit.h"
#include "sound_file_source.h"
#include "input_spool.h"
#include "output_checks.h"
#include "input_kind.h"
#include "tool_error.h"
#include "tool_host.h"

namespace qrbtool {

namespace {

constexpr std::int32_t kMinRate = 1000;
constexpr std::int32_t kMaxRate = 192000;
constexpr std::int32_t kMinKbps = 8;
constexpr std::int32_t kMaxKbps = 320;
constexpr int kQrbMaxChannels = 2;

// A sound-file source whose data stream drives a progress bar.
class ProgressSoundFileSource : public hostkit::SoundFileSource {
public:
    ProgressSoundFileSource(std::string path, bool mix, Progress& progress)
        : SoundFileSource(std::move(path), mix), progress_(progress) {}

protected:
    KelResult openSound(SoundFormatRecord& description, HostStream** stream,
                        std::vector<hostkit::SourceAnchor>& anchors) override {
        KelRef<HostStream> inner;
        const KelResult r = SoundFileSource::openSound(description, inner.put(), anchors);
        if (r != kResOk) return r;
        progress_.setTotal(description.dataSize);
        *stream = new ProgressStream(inner.get(), progress_);
        return kResOk;
    }

private:
    Progress& progress_;
};

// libsndfile's reason as a line's end: without its full stop, and with
// the first letter small.
std::string SoundFileReason(std::string why) {
    while (!why.empty() && (why.back() == '.' || why.back() == '\n' || why.back() == ' ')) why.pop_back();
    if (!why.empty()) why[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(why[0])));
    return why;
}

// A QRB file by its extension, or by the tag of a generation-3 header.
bool IsQrbFile(const std::string& path, std::uint64_t size) {
    std::string ext = path.size() >= 4 ? path.substr(path.size() - 4) : std::string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".qrb") return true;
    const HeaderView header = ReadHeaderOf(path, size);
    return header.complete && !header.oldGeneration && header.tagMatches;
}

// A QRB file decoded by the module's reader, its anchors and loop points kept
// at their times.
void EncodeQrb(const std::string& input, std::uint64_t size, const std::string& output, const ExportSettings& settings,
               Progress& progress) {
    const HeaderView header = ReadHeaderOf(input, size);
    ImportedSound sound(input, hostkit::ReceptorMode::Decode);
    const SoundEdit stored = StoredEdit(header, sound);
    progress.setTotal(sound.dataSize());
    auto data = KelRef<HostStream>::Adopt(new ProgressStream(sound.data(), progress));
    Export(input, output, new HeldSoundSource(sound.description(), data.get(), stored.anchors), settings);
}

void RunEncode(const std::string& named, const std::string& output, const ExportSettings& settings) {
    CheckOutputs({named}, {output});
    const std::string input = InputPath(named);
    const std::uint64_t size = CheckInputFile(input);
    if (IsQrbFile(input, size)) {
        Progress progress("encoding", 0);
        EncodeQrb(input, size, output, settings, progress);
        progress.finish();
        return;
    }
    const std::string unreadable = hostkit::SoundFileReadError(input);
    if (!unreadable.empty()) throw ToolError(input, "not a sound file qrb can read: " + SoundFileReason(unreadable) +
                                                SoundFileDetail(input));
    const int channels = hostkit::SoundFileChannels(input);
    if (channels > kQrbMaxChannels && !settings.mix)
        throw ToolError(input, "the sound has " + std::to_string(channels) +
                                   " channels and QRB holds one or two (--mix mixes them down to stereo)");
    Progress progress("encoding", 0);
    Export(input, output, new ProgressSoundFileSource(input, settings.mix, progress), settings);
    progress.finish();
}

void RunWrap(const std::string& named, const std::string& output) {
    CheckOutputs({named}, {output});
    const std::string input = InputPath(named);
    CheckInputFile(input);
    CheckMpegAudio(input);
    Export(input, output, new hostkit::Mp3Source(input), ExportSettings{});
}

}  // namespace

void AddEncodeCommand(CLI::App& app) {
    auto* cmd = app.add_subcommand("encode", "Encode a sound file (WAV, AIFF, FLAC, ..., or QRB) with its cue points or anchors into QRB");
    auto input = std::make_shared<std::string>();
    auto output = std::make_shared<std::string>();
    auto rate = std::make_shared<std::int32_t>(0);
    auto kbps = std::make_shared<std::int32_t>(0);
    cmd->add_option("IN", *input, "The sound file, or a QRB file to encode again")->required();
    cmd->add_option("-o,--output", *output, "The QRB file to write")->required();
    auto* rateOpt = cmd->add_option("--rate", *rate, "Sample rate of the QRB sound in Hz (default: the writer's, 22050)")
                        ->check(CLI::Range(kMinRate, kMaxRate));
    auto* kbpsOpt = cmd->add_option("--bitrate", *kbps, "MPEG bit rate in kbit/s, one of the MPEG table for the rate")
                        ->check(CLI::Range(kMinKbps, kMaxKbps));
    auto mix = std::make_shared<bool>(false);
    cmd->add_flag("--mix", *mix, "Mix a sound of more than two channels down to stereo");
    cmd->callback([=] {
        ExportSettings settings;
        settings.mix = *mix;
        if (rateOpt->count() > 0) settings.rate = *rate;
        if (kbpsOpt->count() > 0) settings.bitRateKbps = *kbps;
        RunEncode(*input, *output, settings);
    });
}

void AddWrapCommand(CLI::App& app) {
    auto* cmd = app.add_subcommand("wrap", "Put an MP3's frames into a QRB file without re-encoding");
    auto input = std::make_shared<std::string>();
    auto output = std::make_shared<std::string>();
    cmd->add_option("IN", *input, "The MP3 file")->required();
    cmd->add_option("-o,--output", *output, "The QRB file to write")->required();
    cmd->callback([=] { RunWrap(*input, *output); });
}

}  // namespace qrbtool
