// qrb encode and qrb wrap: a sound file or an MP3's frames into a QRB file,
// through the module's writer.
#include <algorithm>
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
#include "mpeg_bit_rates.h"
#include "output_file.h"
#include "platform.h"
#include "progress.h"
#include "progress_stream.h"
#include "sound_file_source.h"
#include "tool_error.h"
#include "tool_host.h"

namespace qrbtool {

namespace {

constexpr char kFrameRateOption[] = "PrefFrameRate";
constexpr std::uint32_t kInt32Bytes = 4;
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

struct ExportSettings {
    std::optional<std::int32_t> rate;
    std::optional<std::int32_t> bitRateKbps;
    bool mix = false;
};

// The rate and bit rate the conversion will use must be ones it encodes at:
// a usage error names the ones it takes.
void CheckEncodingRates(HostDict* options, const ExportSettings& settings) {
    std::int32_t rate = 0;
    if (settings.rate) rate = *settings.rate;
    else if (options->Get(kDictTypeInt32, &rate, kInt32Bytes, kFrameRateOption) != kResOk) return;
    const std::vector<int> bitRates = hostkit::EncodableMpegBitRates(rate);
    if (bitRates.empty())
        throw CLI::ValidationError("--rate", std::to_string(rate) + " Hz is no MPEG sample rate; the rates are " +
                                                 hostkit::ListOfRates(hostkit::EncodableMpegRates()) + " Hz");
    if (settings.bitRateKbps && std::find(bitRates.begin(), bitRates.end(), *settings.bitRateKbps) == bitRates.end())
        throw CLI::ValidationError("--bitrate", std::to_string(*settings.bitRateKbps) + " kbit/s is not a bit rate at " +
                                                    std::to_string(rate) + " Hz; the bit rates there are " +
                                                    hostkit::ListOfRates(bitRates) + " kbit/s");
}

void Export(const std::string& input, const std::string& output, IKelReader* source, const ExportSettings& settings) {
    auto sourceRef = KelRef<IKelReader>::Adopt(source);
    OutputFile out(output);
    KelRef<IKelWriter> writer;
    KelResult r = Session().module().get(kAgentClassId, IKelWriter::kIid, writer.put());
    Check(r, output, "the module has no writer");
    Check(writer->SetSource(source), input, "the writer does not take the source");
    if (settings.rate || settings.bitRateKbps) {
        KelRef<HostDict> options;
        Check(writer->GetOptions(options.put()), output, "cannot read the writer's options");
        CheckEncodingRates(options.get(), settings);
        if (settings.rate)
            Check(options->Put(kDictTypeInt32, &*settings.rate, kInt32Bytes, kFrameRateOption), output,
                  "cannot set the sample rate");
        if (settings.bitRateKbps)
            Check(options->Put(kDictTypeInt32, &*settings.bitRateKbps, kInt32Bytes, hostkit::kHostKitBitRateOption),
                  output, "cannot set the bit rate");
        Check(writer->SetOptions(options.get()), output, "the writer does not take the options");
    }
    auto file = KelRef<hostkit::FileRef>::Adopt(new hostkit::FileRef(out.temporaryPath()));
    const KelResult exported = writer->ExportToFile(file.get());
    // A file that could not take the bytes is the output's failure, not the
    // input's: the output itself, or the file the encoder keeps its data in
    // on the way to it.
    if (exported != kResOk && file->writeError() != 0) throw WriteFailure(output, file->writeError(), "");
    if (const int error = hostkit::IoFailureError(exported))
        throw ToolError(output, "cannot write the file: the encoder's temporary file: " + ErrorText(error), exported);
    Check(exported, input, "cannot export the sound");
    out.commit();
}

void RunEncode(const std::string& input, const std::string& output, const ExportSettings& settings) {
    CheckInputFile(input);
    const int channels = hostkit::SoundFileChannels(input);
    if (channels > kQrbMaxChannels && !settings.mix)
        throw ToolError(input, "the sound has " + std::to_string(channels) +
                                   " channels and QRB holds one or two (--mix mixes them down to stereo)");
    Progress progress("encoding", 0);
    Export(input, output, new ProgressSoundFileSource(input, settings.mix, progress), settings);
    progress.finish();
}

void RunWrap(const std::string& input, const std::string& output) {
    CheckInputFile(input);
    Export(input, output, new hostkit::Mp3Source(input), ExportSettings{});
}

}  // namespace

void AddEncodeCommand(CLI::App& app) {
    auto* cmd = app.add_subcommand("encode", "Encode a sound file (WAV, AIFF, FLAC, ...) with its cue points into QRB");
    auto input = std::make_shared<std::string>();
    auto output = std::make_shared<std::string>();
    auto rate = std::make_shared<std::int32_t>(0);
    auto kbps = std::make_shared<std::int32_t>(0);
    cmd->add_option("IN", *input, "The sound file")->required();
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
