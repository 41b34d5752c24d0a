// qrb repair: a clean QRB file from a damaged one. Every whole frame is kept
// byte for byte; bytes that are not frames and a cut last frame are left
// out; the header is made true to the frames and the anchor table; anchors
// and loop points are kept where they fall inside the sound. The file is
// written through the module's writer.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "analysis.h"
#include "commands.h"
#include "format/qrb_header.h"
#include "format/qrb_layout.h"
#include "frame_runs_stream.h"
#include "host_services_impl.h"
#include "input_file.h"
#include "kel/ids.h"
#include "kel/ref.h"
#include "module_export.h"
#include "repair_info_frame.h"
#include "sound_edit.h"
#include "streams.h"
#include "input_spool.h"
#include "output_checks.h"
#include "output_target.h"
#include "tool_error.h"

namespace qrbtool {

namespace {

// Frames of encoder delay and padding that frameCount may lack against the
// samples that the frames hold (as verify allows).
constexpr std::uint64_t kFrameCountSlackFrames = 4;
constexpr std::int32_t kBitsPerKbit = 1000;
constexpr std::int16_t kDecodedBytesPerSample = 2;
constexpr std::int16_t kMaxBytesPerSample = 4;
constexpr std::int16_t kMaxChannels = 2;
constexpr std::uint32_t kBitsPerByte = 8;

// What repair changes, one line each.
class Changes {
public:
    Changes(std::string file, std::FILE* to) : file_(std::move(file)), to_(to) {}
    void note(const std::string& what) { lines_.push_back(what); }
    void print() const {
        if (lines_.empty()) std::fprintf(to_, "%s: nothing to repair\n", file_.c_str());
        for (const std::string& line : lines_) std::fprintf(to_, "%s: %s\n", file_.c_str(), line.c_str());
        std::fflush(to_);
    }

private:
    std::string file_;
    std::FILE* to_;
    std::vector<std::string> lines_;
};

std::string N(std::uint64_t v) { return std::to_string(v); }

// Where the frames are looked for: from the end of the fixed header, or of
// the anchor table, or of what headerLength says, whichever comes first
// and lies in the file. Bytes before the first frame are left out anyway.
std::uint64_t SearchStart(const HeaderView& h) {
    if (h.oldGeneration) return std::min<std::uint64_t>(kQrbOldHeaderLength + kQrbHeaderLengthFieldBytes, h.fileSize);
    const std::uint64_t fixed = kQrbAnchorTableOffset;
    const std::uint64_t table = fixed + std::uint64_t{kQrbAnchorEntryBytes} * h.anchorCount;
    const std::uint64_t stated = std::max<std::uint64_t>(h.dataOffset, fixed);
    return std::min({table, stated, h.fileSize});
}

// The whole frames of the file from `start` in runs of adjoining frames:
// those one pass of the walk finds, and whole frames just before bytes that
// are not frames, which the walk counts only where such bytes are left out.
// The walk's summary is that of the frames kept.
std::vector<FrameRun> WholeFrames(const std::string& path, std::uint64_t start, FrameWalk& walk) {
    auto file = KelRef<hostkit::FileStream>::Adopt(new hostkit::FileStream(path, hostkit::FileStream::Mode::Read));
    Check(file->Open(hostkit::kOpenRead, 0), path, "cannot open the file for reading");
    std::uint32_t end = 0;
    Check(file->GetEnd(&end), path, "cannot read the file");
    const auto offset = static_cast<std::uint32_t>(start);
    auto region = KelRef<HostStream>::Adopt(new hostkit::RegionStream(file.get(), offset, end - offset));
    std::vector<FrameRun> runs;
    WalkOptions options;
    options.framesBeforeJunk = true;
    walk = WalkFrames(
        region.get(), end - offset,
        [&runs, offset](const FrameInfo& f) {
            if (!runs.empty() && runs.back().fileOffset + runs.back().size == offset + f.offset)
                runs.back().size += f.size;
            else
                runs.push_back(FrameRun{offset + f.offset, f.size});
        },
        options);
    file->Close();
    return runs;
}

std::int32_t TrueBitRate(const HeaderView& h, const FrameWalk& w) {
    const std::int64_t low = std::int64_t{w.minBitRateKbps} * kBitsPerKbit;
    const std::int64_t high = std::int64_t{w.maxBitRateKbps} * kBitsPerKbit;
    // The writer stores bytes per second times eight.
    if (h.bitRate > 0 && h.bitRate >= low && h.bitRate <= high && h.bitRate % kBitsPerByte == 0) return h.bitRate;
    const std::int64_t average = std::llround(w.averageBitRateKbps) * kBitsPerKbit;
    return static_cast<std::int32_t>(std::clamp(average, low, high));
}

std::int32_t TrueFrameCount(const HeaderView& h, const FrameWalk& w) {
    const std::uint64_t samples = w.samplesPerChannel;
    const std::uint64_t perFrame = samples / w.frames;
    const std::uint64_t count = h.frameCount > 0 ? static_cast<std::uint64_t>(h.frameCount) : 0;
    if (count > 0 && count <= samples && count + kFrameCountSlackFrames * perFrame >= samples) return h.frameCount;
    return static_cast<std::int32_t>(samples);
}

void RunRepair(const std::string& named, const std::string& output) {
    CheckOutputs({named}, {output});
    const std::string input = InputPath(named);
    const std::uint64_t size = CheckInputFile(input);
    const HeaderView h = ReadHeaderOf(input, size);
    if (!h.complete)
        throw ToolError(input, "the file ends inside the header, at " + h.cutAt + "; nothing can be saved");
    const std::uint64_t start = SearchStart(h);
    FrameWalk w;
    const std::vector<FrameRun> runs = WholeFrames(input, start, w);
    if (w.frames == 0) throw ToolError(input, "the file holds no whole MPEG audio frame; nothing can be saved");
    if (w.beyondReach)
        throw ToolError(input, "the data is longer than the bit reader's reach (" + N(w.examinedBytes) +
                                   " bytes); frames past it cannot be checked");
    // The walk's summary is that of the frames kept.
    const FrameWalk& kept = w;
    const std::uint32_t dataBytes = FrameRunsBytes(runs);
    RepairedInfoFrame info = RepairInfoFrame(input, runs.front(), kept, dataBytes);

    // Standard output carries nothing but the file when it carries the file.
    Changes changes(ShownName(input), IsStandardOutput(output) ? stderr : stdout);
    if (h.oldGeneration) changes.note("the old-generation header is written as generation 3");
    else if (!h.tagMatches) changes.note("the tag at byte 36 is written as \"ZOTH\"");
    const std::uint64_t leading = runs.front().fileOffset - start;
    const std::uint64_t trailing = size - (runs.back().fileOffset + runs.back().size);
    if (leading > 0) changes.note("left out " + N(leading) + " bytes before the first frame");
    std::uint64_t between = 0;
    for (std::size_t i = 1; i < runs.size(); ++i) between += runs[i].fileOffset - (runs[i - 1].fileOffset + runs[i - 1].size);
    const std::size_t gaps = runs.size() - 1;
    if (gaps > 0)
        changes.note("left out " + N(gaps) + (gaps == 1 ? " run" : " runs") + " of bytes between frames (" +
                     N(between) + " bytes)");
    if (w.lastFrameCut)
        changes.note("left out the cut last frame at data offset " + N(w.cutFrameOffset) + " (" + N(w.cutFrameHeld) +
                     " of its " + N(w.cutFrameSize) + " bytes)");
    else if (trailing > 0)
        changes.note("left out " + N(trailing) + " bytes after the last frame");
    if (!info.change.empty()) changes.note(info.change);

    SoundFormatRecord d{};
    const auto field = [&changes](const char* name, std::int64_t was, std::int64_t now) {
        if (was != now) changes.note(std::string(name) + " " + std::to_string(was) + " is now " + std::to_string(now));
    };
    d.sampleRate = kept.sampleRate != 0 ? kept.sampleRate : h.sampleRate;
    if (kept.sampleRate == 0) changes.note("the frames change their sample rate; sampleRate stays " + N(h.sampleRate));
    field("sampleRate", h.sampleRate, d.sampleRate);
    d.channels = kept.channels != 0 ? kept.channels : (h.channels > 0 && h.channels <= kMaxChannels ? h.channels : kMaxChannels);
    if (kept.channels == 0) changes.note("the frames change their channel count");
    field("channels", h.channels, d.channels);
    // An info frame bounds the sound exactly; without one, the encoder's delay and padding are unknown.
    d.frameCount = info.bounded ? static_cast<std::int32_t>(info.soundFrames) : TrueFrameCount(h, kept);
    field("frameCount", h.frameCount, d.frameCount);
    const std::int32_t bitRate = TrueBitRate(h, kept);
    field("bitRate", h.bitRate, bitRate);
    d.bytesPerSample = h.bytesPerSample > 0 && h.bytesPerSample <= kMaxBytesPerSample ? h.bytesPerSample
                                                                                       : kDecodedBytesPerSample;
    field("bytesPerSample", h.bytesPerSample, d.bytesPerSample);

    // The anchor entries that lie before the frames.
    const std::uint64_t firstFrame = runs.front().fileOffset;
    const std::uint64_t roomForEntries =
        firstFrame > kQrbAnchorTableOffset ? (firstFrame - kQrbAnchorTableOffset) / kQrbAnchorEntryBytes : 0;
    const std::uint64_t entries = h.oldGeneration ? 0 : std::min<std::uint64_t>(h.anchors.size(), roomForEntries);
    if (!h.oldGeneration && entries < h.anchorCount)
        changes.note("anchorCount " + N(h.anchorCount) + " is now " + N(entries) + ": the file holds only " +
                     N(entries) + " entries before the frames");
    const double soundMs = SoundMs(d.frameCount, d.sampleRate);
    const auto past = [soundMs](std::uint32_t ms) { return ms > soundMs; };
    std::vector<EditAnchor> anchors;
    for (std::uint64_t i = 0; i < entries; ++i) {
        const AnchorView& a = h.anchors[i];
        if (past(a.timeMs)) {
            changes.note("left out anchor " + N(i + 1) + " (\"" + Printable(a.label) + "\") at " + N(a.timeMs) +
                         " ms, past the end of the sound (" + N(static_cast<std::uint64_t>(soundMs)) + " ms)");
            continue;
        }
        anchors.push_back(EditAnchor{a.timeMs, a.label});
    }
    LoopPoints loop{QrbLoopMs(h.loopStartMs), QrbLoopMs(h.loopEndMs)};
    const auto keepLoop = [&](const char* name, std::uint32_t& ms) {
        if (!past(ms)) return;
        changes.note("left out " + std::string(name) + " " + N(ms) + ", past the end of the sound (" +
                     N(static_cast<std::uint64_t>(soundMs)) + " ms)");
        ms = 0;
    };
    keepLoop("loopStartMs", loop.startMs);
    keepLoop("loopEndMs", loop.endMs);
    if (loop.endMs != 0 && loop.startMs > loop.endMs) {
        changes.note("left out the loop points: loopStartMs " + N(loop.startMs) + " lies after loopEndMs " +
                     N(loop.endMs));
        loop = LoopPoints{};
    }
    const std::uint64_t headerLength = kQrbHeaderLengthBase + std::uint64_t{kQrbAnchorEntryBytes} * anchors.size();
    field("headerLength", h.headerLength, static_cast<std::int64_t>(headerLength));

    d.dataSize = d.dataExtent = d.savedDataSize = dataBytes;
    d.frameTotal = static_cast<std::uint32_t>(d.frameCount);
    d.bytesPerSecond = static_cast<std::uint32_t>(bitRate) / kBitsPerByte;
    d.carriedWord = h.carriedWord;
    d.bytesPerFrame = d.bytesPerSample * d.channels;
    d.sampleType = kAgentClassId;
    d.compressionType = kDecompressorClassId;
    SetLoopPoints(d, loop);

    auto data = KelRef<HostStream>::Adopt(OpenFrameRunsStream(input, runs, std::move(info.frame)));
    Export(input, output, new HeldSoundSource(d, data.get(), anchors), ExportSettings{});
    changes.print();
}

}  // namespace

void AddRepairCommand(CLI::App& app) {
    auto* cmd = app.add_subcommand("repair",
                                   "Write a clean QRB file from a damaged one: whole frames kept byte for byte, the "
                                   "rest left out, the header made true");
    auto input = std::make_shared<std::string>();
    auto output = std::make_shared<std::string>();
    cmd->add_option("IN", *input, "The damaged QRB file")->required();
    cmd->add_option("-o,--output", *output, "The QRB file to write")->required();
    cmd->callback([=] { RunRepair(*input, *output); });
}

}  // namespace qrbtool
