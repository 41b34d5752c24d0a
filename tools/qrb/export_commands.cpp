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
#include "label_intake.h"
#include "mp3_source.h"
#include "module_export.h"
#include "progress.h"
#include "progress_stream.h"
#include "sound_edit.h"
#include "sound_file_source.h"
#include "source_labels.h"
#include "tool_error.h"
#include "tool_host.h"

namespace qrbtool {

namespace {

// The bounds that the command line accepts for --rate and --bitrate, both ends included.
constexpr std::int32_t kMinRate = 1000;
constexpr std::int32_t kMaxRate = 192000;
constexpr std::int32_t kMinKbps = 8;
constexpr std::int32_t kMaxKbps = 320;
constexpr int kQrbMaxChannels = 2;

// How encode takes a sound file's labels.
struct SourceLabels {
    // A reference, so the copy of this struct inside the source and RunEncode's final report work
    // on one and the same intake.
    LabelIntake& intake;
    const LabelCodec* sourceCodePage;  // null: UTF-8 where valid, else the host's
};

// A sound-file source whose data stream drives a progress bar, and whose
// labels become text in the host's code page.
class ProgressSoundFileSource : public hostkit::SoundFileSource {
public:
    // The base class is initialised before the members, so it gets path before path_ moves it
    // away. progress and the intake behind labels are held by reference and must outlive the
    // source.
    ProgressSoundFileSource(std::string path, bool mix, Progress& progress, const SourceLabels& labels)
        : SoundFileSource(path, mix), path_(std::move(path)), progress_(progress), labels_(labels) {}

protected:
    // Lets the base class open the file first, since the anchors, the cue sheet comment and the
    // data size are there only afterwards. A failure is returned before the labels, the progress
    // bar or the caller's stream are touched.
    KelResult openSound(SoundFormatRecord& description, HostStream** stream,
                        std::vector<hostkit::SourceAnchor>& anchors) override {
        KelRef<HostStream> inner;
        const KelResult r = SoundFileSource::openSound(description, inner.put(), anchors);
        if (r != kResOk) return r;
        TakeSourceLabels(path_, anchors, cueSheetComment(), labels_.sourceCodePage, labels_.intake);
        // The first point at which the size is known, which is why RunEncode starts the bar with a
        // total of 0.
        progress_.setTotal(description.dataSize);
        *stream = new ProgressStream(inner.get(), progress_);
        return kResOk;
    }

private:
    std::string path_;
    Progress& progress_;
    SourceLabels labels_;
};

// A QRB file by its extension, or by the tag of a generation-3 header.
bool IsQrbFile(const std::string& path, std::uint64_t size) {
    // The last four characters in lower case, so "A.QRB" matches; a path shorter than four leaves
    // ext empty and goes on to the header test. tolower needs the unsigned char cast, as a
    // negative char is outside its range.
    std::string ext = path.size() >= 4 ? path.substr(path.size() - 4) : std::string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".qrb") return true;
    // Only reached without the extension. An incomplete header or one of the old generation does
    // not count here, so such a file is then treated as a sound file.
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
    // Set before Export starts to read through the ProgressStream, so that the bar has its total
    // from the first read.
    progress.setTotal(sound.dataSize());
    auto data = KelRef<HostStream>::Adopt(new ProgressStream(sound.data(), progress));
    Export(input, output, new HeldSoundSource(sound.description(), data.get(), stored.anchors), settings);
}

// Chooses between the two kinds of input. A QRB file is decoded and exported in the first branch,
// which returns before the channel test and leaves labels unused; any other file goes through
// ProgressSoundFileSource.
void RunEncode(const std::string& input, const std::string& output, const ExportSettings& settings,
               const SourceLabels& labels) {
    const std::uint64_t size = CheckInputFile(input);
    if (IsQrbFile(input, size)) {
        Progress progress("encoding", 0);
        EncodeQrb(input, size, output, settings, progress);
        progress.finish();
        return;
    }
    // Tested before Export is called, so a refused sound starts no output. Six channels without
    // --mix throw here; with --mix they go on, and the source gets the same flag.
    const int channels = hostkit::SoundFileChannels(input);
    if (channels > kQrbMaxChannels && !settings.mix)
        throw ToolError(input, "the sound has " + std::to_string(channels) +
                                   " channels and QRB holds one or two (--mix mixes them down to stereo)");
    Progress progress("encoding", 0);
    Export(input, output, new ProgressSoundFileSource(input, settings.mix, progress, labels), settings);
    progress.finish();
    // Comes after the export, because the labels are taken in only when the source is opened, and
    // after finish, so that the bar has ended by then.
    labels.intake.report();
}

// Uses default settings, as wrap has no options for rate, bit rate or mixing. CheckInputFile runs
// before the source is made; the size it returns is not needed here.
void RunWrap(const std::string& input, const std::string& output) {
    CheckInputFile(input);
    Export(input, output, new hostkit::Mp3Source(input), ExportSettings{});
}

}  // namespace

// Registers the options now and does the work later, in the callback that runs once the command
// line is parsed. The values live in shared pointers because this function has returned by then:
// the options write into them, and the callback's copies keep them alive.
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
    // The check bounds the number only; it does not test whether the value is in the MPEG table.
    auto* kbpsOpt = cmd->add_option("--bitrate", *kbps, "MPEG bit rate in kbit/s, one of the MPEG table for the rate")
                        ->check(CLI::Range(kMinKbps, kMaxKbps));
    auto mix = std::make_shared<bool>(false);
    cmd->add_flag("--mix", *mix, "Mix a sound of more than two channels down to stereo");
    auto encoding = std::make_shared<std::string>(kDefaultLabelEncoding);
    cmd->add_option("--label-encoding", *encoding,
                    "The code page the labels are stored in, by iconv's names (default WINDOWS-1252)");
    auto sourceEncoding = std::make_shared<std::string>();
    auto* sourceOpt = cmd->add_option("--source-label-encoding", *sourceEncoding,
                                      "The encoding of the sound file's labels (default: UTF-8 where they are valid "
                                      "UTF-8, the code page of --label-encoding where not)");
    cmd->callback([=] {
        ExportSettings settings;
        settings.mix = *mix;
        // count() tells whether the option was given. Without it the default in ExportSettings
        // stands, and the 0 that rate and kbps start with never reaches the settings.
        if (rateOpt->count() > 0) settings.rate = *rate;
        if (kbpsOpt->count() > 0) settings.bitRateKbps = *kbps;
        // The codecs and the intake are locals of the callback, so they last until RunEncode
        // returns; SourceLabels carries only a reference and a plain pointer to them.
        const std::unique_ptr<LabelCodec> codec = LabelCodecFor("--label-encoding", *encoding);
        std::unique_ptr<LabelCodec> sourceCodec;
        // Left null without the option, which SourceLabels reads as the default choice of
        // encoding.
        if (sourceOpt->count() > 0) sourceCodec = LabelCodecFor("--source-label-encoding", *sourceEncoding);
        LabelIntake intake(*codec, *input);
        RunEncode(*input, *output, settings, SourceLabels{intake, sourceCodec.get()});
    });
}

// The values are shared pointers for the same reason as in AddEncodeCommand: the callback runs
// after this function has returned.
void AddWrapCommand(CLI::App& app) {
    auto* cmd = app.add_subcommand("wrap", "Put an MP3's frames into a QRB file without re-encoding");
    auto input = std::make_shared<std::string>();
    auto output = std::make_shared<std::string>();
    cmd->add_option("IN", *input, "The MP3 file")->required();
    cmd->add_option("-o,--output", *output, "The QRB file to write")->required();
    cmd->callback([=] { RunWrap(*input, *output); });
}

}  // namespace qrbtool
