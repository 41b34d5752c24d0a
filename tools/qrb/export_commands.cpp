// qrb encode and qrb wrap: a sound file or an MP3's frames into a QRB file,
// through the module's writer.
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

// A sound-file source whose data stream drives a progress bar.
class ProgressSoundFileSource : public hostkit::SoundFileSource {
public:
    ProgressSoundFileSource(std::string path, Progress& progress)
        : SoundFileSource(std::move(path)), progress_(progress) {}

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
};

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
    Progress progress("encoding", 0);
    Export(input, output, new ProgressSoundFileSource(input, progress), settings);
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
    auto* kbpsOpt = cmd->add_option("--bitrate", *kbps, "MPEG bit rate in kbit/s")->check(CLI::Range(kMinKbps, kMaxKbps));
    cmd->callback([=] {
        ExportSettings settings;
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
