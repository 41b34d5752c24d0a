// qrb plot: the waveform of a QRB sound (min and max of each pixel column,
// per channel), its anchors as labelled markers, the loop region shaded and
// a time axis, drawn with cairo into a PNG or an SVG file.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "hostkit/codec/player.h"
#include "hostkit/core/file_open.h"
#include "hostkit/core/host.h"
#include "hostkit/core/shared_library.h"
#include "kel/ref.h"
#include "qrb/commands/command.h"
#include "qrb/commands/jobs_option.h"
#include "qrb/input_file.h"
#include "qrb/input_spool.h"
#include "qrb/label_intake.h"
#include "qrb/label_text.h"
#include "qrb/output_checks.h"
#include "qrb/output_file.h"
#include "qrb/passed_over.h"
#include "qrb/plot_columns.h"
#include "qrb/plot_picture.h"
#include "qrb/plot_style.h"
#include "qrb/tool_error.h"
#include "qrb/tool_host.h"

namespace qrbtool {

namespace {

// Room for the text in which the renderer gives the reason for a failure.
constexpr std::size_t kReasonBytes = 256;
constexpr int kMinWidth = 100;
constexpr int kMaxWidth = 20000;
constexpr int kDefaultWidth = 1200;
// The renderer's file name on this platform, from the build.
constexpr char kPlotLibraryName[] = QRB_PLOT_LIBRARY;

// The decoded sound reduced to what the picture needs. RunPlot hands the renderer bare pointers
// into columns, so a Waveform must outlive the drawing.
struct Waveform {
    int channels = 0;
    std::uint64_t frames = 0;
    std::vector<std::vector<PlotColumn>> columns;  // [channel][x]
};

// Checks the sound's description, then plays the sound into a sink that folds the samples into
// pixel columns as they arrive, so this function never gathers the whole PCM itself.
Waveform Decode(const std::string& input, ImportedSound& sound, int width, const JobsChoice& jobs) {
    const SoundFormatRecord& d = sound.description();
    if (d.sampleRate <= 0) throw ToolError(input, "the sample rate is not positive", kResInvalidFile);
    if (d.channels <= 0 || d.channels > 2) throw ToolError(input, "the channel count is not 1 or 2", kResInvalidFile);
    // This check also guards the cast below: a negative count would turn into a huge unsigned one.
    if (d.frameCount <= 0) throw ToolError(input, "the sound has no sample frames", kResInvalidFile);
    Waveform w;
    w.channels = d.channels;
    w.frames = static_cast<std::uint64_t>(d.frameCount);
    WaveformColumns columns(w.channels, w.frames, width);
    // The sink holds columns by reference, so columns has to live until PlayQrbSound returns.
    const hostkit::PcmSink sink = [&](const std::uint8_t* data, std::uint32_t size) -> KelResult {
        columns.take(data, size);
        return kResOk;
    };
    auto description = KelRef<hostkit::FormatObject>::Adopt(new hostkit::FormatObject(d));
    hostkit::PlayOptions options;
    ApplyJobs(jobs, options);
    // The record is cleared before playing and reported before the result is checked, so the
    // report covers this sound alone and is made even when decoding fails.
    ForgetPassedOver();
    const KelResult r = hostkit::PlayQrbSound(Session().module(), sound.data(), description.get(), options, sink, nullptr);
    ReportPassedOver(input);
    CheckPlayback(r, input, "cannot decode the sound; qrb verify says what is wrong with its data");
    w.columns = std::move(columns.columns());
    return w;
}

// The image file the renderer's bytes go to, and the system's error number
// of a write that failed.
struct ImageFile {
    // Borrowed: RunPlot opens the file and closes it.
    std::FILE* file;
    int error;
};

// The renderer's write callback. It returns false on a failed write and leaves the system's error
// number in the ImageFile, where Render picks it up for its message.
bool WriteImageBytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* image = static_cast<ImageFile*>(closure);
    image->error = hostkit::WriteToCFile(image->file, data, length);
    return image->error == 0;
}

// Loads the renderer from the tool's library folder and draws the picture
// with it into image.
void Render(const std::string& output, PlotPicture& picture, ImageFile& image) {
    // The two parts are joined as they are, so the folder has to end with its separator.
    const std::string library = ToolLibraryFolder() + kPlotLibraryName;
    std::string why;
    void* handle = hostkit::OpenSharedLibrary(library, &why);
    if (handle == nullptr)
        throw ToolError(library, "cannot load the plot renderer: " + LoadFailureReason(library, why));
    // Unloads the library on every way out, throws included, but not before render has returned.
    // The reason stays readable because it lies in this function's own buffer.
    std::unique_ptr<void, void (*)(void*)> closer(handle, hostkit::CloseSharedLibrary);
    picture.write = WriteImageBytes;
    picture.closure = &image;
    const auto render = reinterpret_cast<PlotRenderFunction>(hostkit::FindLibrarySymbol(handle, kPlotRenderSymbol));
    if (render == nullptr) throw ToolError(library, "the plot renderer has no entry point");
    char reason[kReasonBytes] = {};
    const int result = render(&picture, reason, sizeof(reason));
    // A picture that cannot be made is told apart from other failures, which are reported with the
    // error number the write callback saved.
    if (result == kPlotCannotMake)
        throw ToolError(output, std::string("cannot draw the image whole: ") + reason);
    if (result != kPlotOk) throw WriteFailure(output, image.error, std::string("cannot write the image: ") + reason);
}

// Checks the names, the extension and the input and decodes the sound before it deals with the
// output file, so a bad input ends the command early. The picture is then filled with pointers to
// local data, drawn, closed and committed.
void RunPlot(const std::string& named, const std::string& output, int width, const LabelCodec& codec,
             const JobsChoice& jobs) {
    CheckOutputs({named}, {output});
    const std::string input = InputPath(named);
    const std::string extension = [&] {
        std::string e = std::filesystem::u8path(output).extension().u8string();
        // Lower case makes "wave.PNG" count as .png. The cast to unsigned char is needed because
        // tolower is undefined for negative values, which bytes of a UTF-8 name can be.
        for (char& ch : e) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return e;
    }();
    const bool svg = extension == ".svg";
    if (!svg && extension != ".png") throw ToolError(output, "the extension names no image kind (use .png or .svg)");
    CheckInputFile(input);
    ImportedSound sound(input);
    const Waveform w = Decode(input, sound, width, jobs);
    // The fixed bands are counted once and a lane is added per channel, so a stereo picture is one
    // kLanePx taller than a mono one.
    const int height = static_cast<int>(kMarginPx + kLabelBandPx + kAxisBandPx) + kLanePx * w.channels;

    OutputFile out(output);
    std::vector<const PlotColumn*> lanes;
    for (const auto& lane : w.columns) lanes.push_back(lane.data());
    const std::vector<hostkit::ReceivedAnchor> anchors = sound.anchors();
    // cairo draws UTF-8 text: the labels decoded from the code page.
    std::vector<std::string> labels;
    for (const hostkit::ReceivedAnchor& a : anchors) labels.push_back(codec.text(a.label));
    // Filled in a second loop, once labels has stopped growing: a reallocation would move the
    // strings and could leave the c_str() pointers dangling.
    std::vector<PlotAnchor> marks;
    for (std::size_t i = 0; i < anchors.size(); ++i)
        marks.push_back(PlotAnchor{static_cast<double>(anchors[i].frame), labels[i].c_str()});
    const SoundFormatRecord& d = sound.description();
    PlotPicture picture{};
    picture.width = width;
    picture.height = height;
    picture.channels = w.channels;
    picture.frames = w.frames;
    picture.columns = lanes.data();
    picture.sampleRate = d.sampleRate;
    picture.loopStartMs = d.savedLoopStartMs;
    picture.loopEndMs = d.savedLoopEndMs;
    picture.anchors = marks.data();
    picture.anchorCount = marks.size();
    picture.svg = svg;
    std::FILE* file = out.openForWriting();
    // Closes the file if drawing throws.
    std::unique_ptr<std::FILE, hostkit::CFileCloser> closer(file);
    ImageFile image{file, 0};
    Render(output, picture, image);
    // Closed by hand because buffered bytes may reach the disk only now, and a failure must be
    // seen before the commit. release() keeps the guard from closing the file again.
    if (std::fclose(closer.release()) != 0) throw WriteFailure(output, errno, "cannot write the file");
    out.commit();
}

// The values of plot's command line.
struct PlotArguments {
    std::string input;
    std::string output;
    int width = kDefaultWidth;
    std::string encoding = kDefaultLabelEncoding;
    JobsChoice jobs;
};

}  // namespace

void AddPlotOptions(CLI::App& cmd) {
    // CLI11 writes into these fields when it parses, after this function has returned, so they
    // must not be locals. RunPlotCommand reads them through the same call.
    PlotArguments& a = CommandValues<PlotArguments>();
    cmd.add_option("IN", a.input, "The QRB file")->required();
    cmd.add_option("-o,--output", a.output, "The image to write: .png or .svg")->required();
    cmd.add_option("--width", a.width, "Image width in pixels")->check(CLI::Range(kMinWidth, kMaxWidth))
        ->capture_default_str();
    cmd.add_option("--label-encoding", a.encoding,
                   "The code page of the anchor labels, by iconv's names (default WINDOWS-1252)");
    AddJobsOption(cmd, a.jobs);
}

void RunPlotCommand(const CLI::App&) {
    const PlotArguments& a = CommandValues<PlotArguments>();
    // The codec is looked up before RunPlot begins, ahead of any work on the files.
    RunPlot(a.input, a.output, a.width, *LabelCodecFor("--label-encoding", a.encoding), a.jobs);
}

}  // namespace qrbtool
