// qrb encode: a sound file (or a QRB file, decoded) into a QRB file, through
// the module's writer.
#include <cctype>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "hostkit/codec/codec_hooks.h"
#include "hostkit/codec/sound_file_source.h"
#include "hostkit/core/dict.h"
#include "kel/ids.h"
#include "kel/module_interfaces.h"
#include "kel/ref.h"
#include "qrb/commands/command.h"
#include "qrb/commands/jobs_option.h"
#include "qrb/file_rules.h"
#include "qrb/input_file.h"
#include "qrb/input_kind.h"
#include "qrb/input_spool.h"
#include "qrb/label_intake.h"
#include "qrb/module_export.h"
#include "qrb/output_checks.h"
#include "qrb/passed_over.h"
#include "qrb/progress.h"
#include "qrb/progress_stream.h"
#include "qrb/sound_edit.h"
#include "qrb/source_labels.h"
#include "qrb/tool_error.h"
#include "qrb/tool_host.h"

namespace qrbtool {

namespace {

// Inclusive bounds that CLI11 checks while it parses --rate and --bitrate. They catch gross
// mistakes and do not prove a value usable: 100 kbit/s passes here though no MPEG table lists it.
constexpr std::int32_t kMinRate = 1000;
constexpr std::int32_t kMaxRate = 192000;
constexpr std::int32_t kMinKbps = 8;
constexpr std::int32_t kMaxKbps = 320;

// How encode takes a sound file's labels.
struct SourceLabels {
    // Borrowed, like the code page below. RunEncodeCommand owns both and keeps them alive until
    // RunEncode returns, so copies of this struct are valid only that long.
    LabelIntake& intake;
    const LabelCodec* sourceCodePage;  // null: UTF-8 where valid, else the host's
};

// A sound-file source whose data stream drives a progress bar, and whose
// labels become text in the host's code page.
class ProgressSoundFileSource : public hostkit::SoundFileSource {
public:
    // The base class is initialised first, while path is still whole; the move into path_ comes
    // after it.
    ProgressSoundFileSource(std::string path, bool mix, Progress& progress, const SourceLabels& labels)
        : SoundFileSource(path, mix), path_(std::move(path)), progress_(progress), labels_(labels) {}

protected:
    // Lets the base class open the sound, then changes what it handed back: labels, progress total
    // and stream. A failure of the base is returned before any of that is touched.
    KelResult openSound(SoundFormatRecord& description, KelRef<HostStream>& stream,
                        std::vector<hostkit::SourceAnchor>& anchors) override {
        KelRef<HostStream> inner;
        const KelResult r = SoundFileSource::openSound(description, inner, anchors);
        if (r != kResOk) return r;
        // Has to follow the base call, which fills the anchors.
        TakeSourceLabels(path_, anchors, cueSheetComment(), labels_.sourceCodePage, labels_.intake);
        // The size is known only now, which is why RunEncode creates the bar with a total of 0.
        progress_.setTotal(description.dataSize);
        stream.adopt(new ProgressStream(inner.get(), progress_));
        return kResOk;
    }

private:
    std::string path_;
    // Not owned: the bar must outlive this source and the stream made in openSound.
    Progress& progress_;
    SourceLabels labels_;
};

// libsndfile's reason as a line's end: without its full stop, and with
// the first letter small.
std::string SoundFileReason(std::string why) {
    while (!why.empty() && (why.back() == '.' || why.back() == '\n' || why.back() == ' ')) why.pop_back();
    // Trimming may have left nothing, so the first letter is tested for. The cast matters because
    // tolower is undefined for a negative char. "Bad format.\n" comes out as "bad format".
    if (!why.empty()) why[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(why[0])));
    return why;
}

// A QRB file by its extension, or by the tag of a generation-3 header.
bool IsQrbFile(const std::string& path, std::uint64_t size) {
    // The last four characters are compared in lower case, so "TAKE.QRB" matches. A shorter path
    // leaves ext empty and goes on to the header test.
    std::string ext = path.size() >= 4 ? path.substr(path.size() - 4) : std::string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".qrb") return true;
    // Under another extension the header has to prove the kind. An old-generation file never
    // passes this test, so it is taken for QRB by its extension alone.
    const HeaderView header = ReadFixedHeaderOf(path, size);
    return header.complete && !header.oldGeneration && header.tagMatches;
}

// A QRB file decoded by the module's reader (the host's decoding stream, in
// parts as --jobs says), its anchors and loop points kept at their times.
void EncodeQrb(const std::string& input, std::uint64_t size, const std::string& output, const ExportSettings& settings,
               const JobsChoice& jobs, Progress& progress) {
    // Serves only to turn the --jobs choice into the two numbers the host takes; no player gets
    // it. They are set before the sound is opened in Decode mode, because the decoding stream is
    // the host's.
    hostkit::PlayOptions decoding;
    ApplyJobs(jobs, decoding);
    Session().host().setDecodeJobs(decoding.jobs, decoding.minPartedBytes);
    const HeaderView header = ReadHeaderOf(input, size);
    // Paired with ReportPassedOver below. An exception from the import or from Export skips that
    // report.
    ForgetPassedOver();
    ImportedSound sound(input, hostkit::ReceptorMode::Decode);
    // The labels of RunEncode are not passed to this function, so neither encoding option changes
    // the anchors on this route.
    const SoundEdit stored = StoredEdit(header, sound);
    // The total must be in the same unit as the reads the bar counts; both come from the same
    // imported sound.
    progress.setTotal(sound.dataSize());
    auto data = KelRef<HostStream>::Adopt(new ProgressStream(sound.data(), progress));
    Export(input, output, KelRef<IKelReader>::Adopt(new HeldSoundSource(sound.description(), data.get(), stored.anchors)),
           settings);
    ReportPassedOver(input);
}

// Takes one of two routes to Export: a QRB input goes through EncodeQrb, anything else is read as
// a sound file. The checks come first, so a refused output or input stops the command before
// encoding begins.
void RunEncode(const std::string& named, const std::string& output, const ExportSettings& settings,
               const JobsChoice& jobs, const SourceLabels& labels) {
    CheckOutputs({named}, {output});
    const std::string input = InputPath(named);
    const std::uint64_t size = CheckInputFile(input);
    // Asked before the sound-file checks, so a damaged file named .qrb fails with an error about
    // QRB rather than as an unknown sound file.
    if (IsQrbFile(input, size)) {
        Progress progress("encoding", 0);
        EncodeQrb(input, size, output, settings, jobs, progress);
        progress.finish();
        return;
    }
    // An empty string means the file can be read. This comes before the channel count so that an
    // unreadable file is refused with its own reason.
    const std::string unreadable = hostkit::SoundFileReadError(input);
    if (!unreadable.empty()) throw ToolError(input, "not a sound file qrb can read: " + SoundFileReason(unreadable) +
                                                SoundFileDetail(input));
    const int channels = hostkit::SoundFileChannels(input);
    // A six-channel file stops here unless --mix was given; the same flag is then passed to the
    // source. One or two channels pass either way.
    if (channels > kMaxMpegChannels && !settings.mix)
        throw ToolError(input, "the sound has " + std::to_string(channels) +
                                   " channels and QRB holds one or two (--mix mixes them down to stereo)");
    Progress progress("encoding", 0);
    Export(input, output,
           KelRef<IKelReader>::Adopt(new ProgressSoundFileSource(input, settings.mix, progress, labels)), settings);
    progress.finish();
    // The intake gets its labels when the source is opened during the export, so there is nothing
    // to report earlier.
    labels.intake.report();
}

// The values of encode's command line.
struct EncodeArguments {
    std::string input;
    std::string output;
    // The zeros here and in kbps never reach the export settings: RunEncodeCommand copies the two
    // values only when their options were given.
    std::int32_t rate = 0;
    std::int32_t kbps = 0;
    bool mix = false;
    std::string encoding = kDefaultLabelEncoding;
    std::string sourceEncoding;
    JobsChoice jobs;
};

}  // namespace

void AddEncodeOptions(CLI::App& cmd) {
    // The parser writes through references into this object after the function has returned.
    // RunEncodeCommand gets the same object by asking for the same type.
    EncodeArguments& a = CommandValues<EncodeArguments>();
    cmd.add_option("IN", a.input, "The sound file, or a QRB file to encode again")->required();
    cmd.add_option("-o,--output", a.output, "The QRB file to write")->required();
    cmd.add_option("--rate", a.rate, "Sample rate of the QRB sound in Hz (default: the writer's, 22050)")
        ->check(CLI::Range(kMinRate, kMaxRate));
    cmd.add_option("--bitrate", a.kbps, "MPEG bit rate in kbit/s, one of the MPEG table for the rate")
        ->check(CLI::Range(kMinKbps, kMaxKbps));
    cmd.add_flag("--mix", a.mix, "Mix a sound of more than two channels down to stereo");
    cmd.add_option("--label-encoding", a.encoding,
                   "The code page the labels are stored in, by iconv's names (default WINDOWS-1252)");
    cmd.add_option("--source-label-encoding", a.sourceEncoding,
                   "The encoding of the sound file's labels (default: UTF-8 where they are valid UTF-8, the code "
                   "page of --label-encoding where not)");
    AddJobsOption(cmd, a.jobs);
}

void RunEncodeCommand(const CLI::App& cmd) {
    const EncodeArguments& a = CommandValues<EncodeArguments>();
    ExportSettings settings;
    settings.mix = a.mix;
    // Left unset otherwise, so that the writer's own default holds.
    if (cmd.count("--rate") > 0) settings.rate = a.rate;
    if (cmd.count("--bitrate") > 0) settings.bitRateKbps = a.kbps;
    const std::unique_ptr<LabelCodec> codec = LabelCodecFor("--label-encoding", a.encoding);
    std::unique_ptr<LabelCodec> sourceCodec;
    // Counting the option, rather than testing for an empty string, sends an explicitly empty name
    // to LabelCodecFor instead of treating it as absent. SourceLabels gets a bare pointer, so
    // sourceCodec must stay in this scope until RunEncode returns.
    if (cmd.count("--source-label-encoding") > 0) sourceCodec = LabelCodecFor("--source-label-encoding", a.sourceEncoding);
    LabelIntake intake(*codec, a.input);
    RunEncode(a.input, a.output, settings, a.jobs, SourceLabels{intake, sourceCodec.get()});
}

}  // namespace qrbtool
