// qrb repair: a clean QRB file from a damaged one. Every whole frame is kept
// byte for byte; bytes that are not frames and a cut last frame are left
// out; the header is made true to the frames and the anchor table; anchors
// and loop points are kept where they fall inside the sound. The file is
// written through the module's writer.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hostkit/core/file_stream.h"
#include "hostkit/core/region_stream.h"
#include "hostkit/core/stream_base.h"
#include "kel/ids.h"
#include "kel/ref.h"
#include "module/format/qrb_header.h"
#include "module/format/qrb_layout.h"
#include "qrb/analysis.h"
#include "qrb/anchor_table_recovery.h"
#include "qrb/commands/command.h"
#include "qrb/data_tags.h"
#include "qrb/file_rules.h"
#include "qrb/frame_runs_stream.h"
#include "qrb/input_file.h"
#include "qrb/input_spool.h"
#include "qrb/module_export.h"
#include "qrb/output_checks.h"
#include "qrb/output_target.h"
#include "qrb/repair_info_frame.h"
#include "qrb/sound_edit.h"
#include "qrb/suspect_frame_search.h"
#include "qrb/tool_error.h"

namespace qrbtool {

namespace {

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

// The walk over the file's frames from `start`: those one pass finds, and
// whole frames just before bytes that are not frames, which the walk counts
// only where such bytes are left out; and whether the first is an info frame.
FrameWalk WalkFile(const std::string& path, std::uint64_t start) {
    auto file = KelRef<hostkit::FileStream>::Adopt(new hostkit::FileStream(path, hostkit::FileStream::Mode::Read));
    Check(file->Open(hostkit::kOpenRead, 0), path, "cannot open the file for reading");
    std::uint32_t end = 0;
    Check(file->GetEnd(&end), path, "cannot read the file");
    const auto offset = static_cast<std::uint32_t>(start);
    auto region = KelRef<HostStream>::Adopt(new hostkit::RegionStream(file.get(), offset, end - offset));
    FrameWalk walk = WalkFrames(region.get(), end - offset);
    file->Close();
    NoteInfoFrame(path, offset, walk);
    return walk;
}

// The walk's runs of adjoining frames, at their places in the file.
std::vector<FrameRun> FileRuns(const FrameWalk& walk, std::uint64_t start) {
    std::vector<FrameRun> runs;
    for (const FrameInfo& r : walk.runs) runs.push_back(FrameRun{static_cast<std::uint32_t>(start + r.offset), r.size});
    return runs;
}

void RunRepair(const std::string& named, const std::string& output) {
    CheckOutputs({named}, {output});
    const std::string input = InputPath(named);
    const std::uint64_t size = CheckInputFile(input);
    const HeaderView h = ReadHeaderOf(input, size);
    if (!h.complete)
        throw ToolError(input, "the file ends inside the header, at " + h.cutAt + "; nothing can be saved");
    const std::uint64_t start = SearchStart(h);
    FrameWalk w = WalkFile(input, start);
    if (w.frames == 0) throw ToolError(input, "the file holds no whole MPEG audio frame; nothing can be saved");
    if (w.beyondReach)
        throw ToolError(input, "the data is longer than the bit reader's reach (" + N(w.examinedBytes) +
                                   " bytes); frames past it cannot be checked");
    // The bytes between frames are those of the junk, before suspect frames are left out.
    const std::vector<FrameRun> whole = FileRuns(w, start);
    const std::size_t gaps = whole.size() - 1;
    std::uint64_t between = 0;
    for (std::size_t i = 1; i < whole.size(); ++i)
        between += whole[i].fileOffset - (whole[i - 1].fileOffset + whole[i - 1].size);
    // Frames that junk was spliced into are left out, as verify counts them;
    // the walk's summary is then that of the frames kept.
    const std::vector<SuspectFrame> suspects = FindSuspectFrames(input, start, w);
    LeaveOutFrames(w, suspects);
    const FrameWalk& kept = w;
    const std::vector<FrameRun> runs = FileRuns(w, start);
    const std::uint32_t dataBytes = FrameRunsBytes(runs);

    // Standard output carries nothing but the file when it carries the file.
    Changes changes(ShownName(input), IsStandardOutput(output) ? stderr : stdout);
    // What the analysis finds in the header against the frames kept, and their true values.
    const std::vector<Finding> findings = FileFindings(h, &kept);
    const auto truth = [&findings](HeaderField field, std::int64_t stored) {
        return TrueValueOf(findings, field, stored);
    };
    if (h.oldGeneration) changes.note("the old-generation header is written as generation 3");
    else if (HasFinding(findings, HeaderField::kTag))
        changes.note("the tag " + TagPlace() + " is written as \"" + TagText() + "\"");
    std::uint64_t leading = runs.front().fileOffset - start;
    std::uint64_t trailing = size - (runs.back().fileOffset + runs.back().size);
    // Tags beside the frames, named as verify names them.
    const DataTags tags = FindDataTags(input, start, size - start, leading, w.lastFrameCut ? 0 : trailing);
    if (tags.id3v2Bytes > 0) {
        changes.note("left out an ID3v2 tag before the first frame (" + N(tags.id3v2Bytes) + " bytes)");
        leading -= tags.id3v2Bytes;
    }
    if (tags.endBytes() > 0) {
        changes.note("left out " + EndTagWords(tags) + " after the last frame (" + N(tags.endBytes()) + " bytes)");
        trailing -= tags.endBytes();
    }
    const std::uint64_t endBytes = w.lastFrameCut ? size - (runs.back().fileOffset + runs.back().size) : trailing;
    RepairedInfoFrame info =
        RepairInfoFrame(input, runs.front(), kept, dataBytes, FrameLoss{endBytes, between > 0 || leading > 0 || !suspects.empty()});
    // A damaged header before an intact anchor table: the table is kept, and
    // only what lies between it and the first frame is left out.
    const std::optional<std::vector<AnchorView>> recovered =
        h.oldGeneration || !h.tagMatches
            ? RecoverAnchorTable(input, runs.front().fileOffset,
                                 info.bounded ? SoundMs(static_cast<std::int32_t>(info.soundFrames), kept.sampleRate)
                                              : SoundMs(static_cast<std::int32_t>(kept.samplesPerChannel), kept.sampleRate))
            : std::nullopt;
    if (recovered) {
        const std::uint64_t tableEnd = kQrbAnchorTableOffset + std::uint64_t{kQrbAnchorEntryBytes} * recovered->size();
        leading = runs.front().fileOffset > tableEnd ? runs.front().fileOffset - tableEnd : 0;
    }
    if (leading > 0) changes.note("left out " + N(leading) + " bytes before the first frame");
    if (gaps > 0)
        changes.note("left out " + N(gaps) + (gaps == 1 ? " run" : " runs") + " of bytes between frames (" +
                     N(between) + " bytes)");
    for (const SuspectFrame& f : suspects)
        changes.note("left out the suspect frame at data offset " + N(f.offset) + " (" + N(f.size) + " bytes, " +
                     SuspectReason(f) + ")");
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
    d.sampleRate = static_cast<std::int32_t>(truth(HeaderField::kSampleRate, h.sampleRate));
    if (kept.sampleRate == 0) changes.note("the frames change their sample rate; sampleRate stays " + N(h.sampleRate));
    field("sampleRate", h.sampleRate, d.sampleRate);
    d.channels = static_cast<std::int32_t>(truth(HeaderField::kChannels, h.channels));
    if (kept.channels == 0) changes.note("the frames change their channel count");
    field("channels", h.channels, d.channels);
    // An info frame bounds the sound exactly; without one, the encoder's delay and padding are unknown.
    d.frameCount = info.bounded ? static_cast<std::int32_t>(info.soundFrames)
                                : static_cast<std::int32_t>(truth(HeaderField::kFrameCount, h.frameCount));
    field("frameCount", h.frameCount, d.frameCount);
    std::int32_t bitRate = static_cast<std::int32_t>(truth(HeaderField::kBitRate, h.bitRate));
    // The writer stores bytes per second times eight.
    if (bitRate % kBitsPerByte != 0) bitRate = TrueBitRate(kept);
    field("bitRate", h.bitRate, bitRate);
    d.bytesPerSample = static_cast<std::int32_t>(truth(HeaderField::kBytesPerSample, h.bytesPerSample));
    field("bytesPerSample", h.bytesPerSample, d.bytesPerSample);

    // The anchor entries that lie before the frames.
    const std::uint64_t firstFrame = runs.front().fileOffset;
    const std::uint64_t roomForEntries =
        firstFrame > kQrbAnchorTableOffset ? (firstFrame - kQrbAnchorTableOffset) / kQrbAnchorEntryBytes : 0;
    const std::vector<AnchorView>& table = recovered ? *recovered : h.anchors;
    const std::uint64_t entries =
        recovered ? table.size() : h.oldGeneration ? 0 : std::min<std::uint64_t>(table.size(), roomForEntries);
    if (recovered)
        changes.note("kept the " + N(entries) + (entries == 1 ? " anchor" : " anchors") +
                     " of the intact anchor table after the damaged header");
    else if (!h.oldGeneration && entries < h.anchorCount)
        changes.note("anchorCount " + N(h.anchorCount) + " is now " + N(entries) + ": the file holds only " +
                     N(entries) + " entries before the frames");
    const double soundMs = SoundMs(d.frameCount, d.sampleRate);
    std::vector<EditAnchor> anchors;
    for (std::uint64_t i = 0; i < entries; ++i) {
        const AnchorView& a = table[i];
        if (PastTheEnd(a.timeMs, soundMs)) {
            changes.note("left out anchor " + N(i + 1) + " (\"" + Printable(a.label) + "\") at " + N(a.timeMs) +
                         " ms, past the end of the sound (" + N(static_cast<std::uint64_t>(soundMs)) + " ms)");
            continue;
        }
        anchors.push_back(EditAnchor{a.timeMs, a.label});
    }
    LoopPoints loop{QrbLoopMs(h.loopStartMs), QrbLoopMs(h.loopEndMs)};
    const auto keepLoop = [&](const char* name, std::uint32_t& ms) {
        if (!PastTheEnd(ms, soundMs)) return;
        changes.note("left out " + std::string(name) + " " + N(ms) + ", past the end of the sound (" +
                     N(static_cast<std::uint64_t>(soundMs)) + " ms)");
        ms = 0;
    };
    keepLoop("loopStartMs", loop.startMs);
    keepLoop("loopEndMs", loop.endMs);
    if (LoopReversed(loop.startMs, loop.endMs)) {
        changes.note("left out the loop points: loopStartMs " + N(loop.startMs) + " lies after loopEndMs " +
                     N(loop.endMs));
        loop = LoopPoints{};
    }
    const std::uint64_t headerLength = HeaderLengthFor(anchors.size());
    field("headerLength", h.headerLength, static_cast<std::int64_t>(headerLength));

    d.dataSize = d.dataExtent = d.savedDataSize = dataBytes;
    d.frameTotal = static_cast<std::uint32_t>(d.frameCount);
    d.bytesPerSecond = static_cast<std::uint32_t>(bitRate) / kBitsPerByte;
    d.carriedWord = h.carriedWord;
    d.bytesPerFrame = d.bytesPerSample * d.channels;
    d.sampleType = kAgentClassId;
    d.compressionType = kDecompressorClassId;
    SetLoopPoints(d, loop);

    KelRef<HostStream> data = OpenFrameRunsStream(input, runs, std::move(info.frame));
    Export(input, output, KelRef<IKelReader>::Adopt(new HeldSoundSource(d, data.get(), anchors)), ExportSettings{});
    changes.print();
}

// The values of repair's command line.
struct RepairArguments {
    std::string input;
    std::string output;
};

}  // namespace

void AddRepairOptions(CLI::App& cmd) {
    RepairArguments& a = CommandValues<RepairArguments>();
    cmd.add_option("IN", a.input, "The damaged QRB file")->required();
    cmd.add_option("-o,--output", a.output, "The QRB file to write")->required();
}

void RunRepairCommand(const CLI::App&) {
    const RepairArguments& a = CommandValues<RepairArguments>();
    RunRepair(a.input, a.output);
}

}  // namespace qrbtool
