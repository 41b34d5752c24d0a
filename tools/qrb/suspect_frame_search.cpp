#include "qrb/suspect_frame_search.h"

#include <sys/types.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>

#include "hostkit/codec/mpg123_core.h"
#include "hostkit/core/file_stream.h"
#include "hostkit/mpeg/layer3_side_info.h"
#include "hostkit/mpeg/mpeg_header.h"
#include "hostkit/mpeg/playback_timeline.h"
#include "kel/ref.h"
#include "qrb/tool_error.h"

namespace qrbtool {

namespace {

// What the listing reads of the data at once, and what the decoder hands
// over at once.
constexpr std::uint32_t kListBlockBytes = 32 * 1024;
constexpr std::size_t kDecodedPieceBytes = 64 * 1024;
// The frames before a candidate that its window may draw on: more than the
// priming frames and neighbours of any candidate, and frames left out among them.
constexpr std::uint64_t kFramesBefore = 32;
// Whole frames on each side of a candidate whose level it is held against.
constexpr std::uint32_t kNeighbourFrames = 2;
// Frames decoded after those, so that the next candidate (the frame after
// a run of junk follows the one before it) is judged from the same decode.
constexpr std::uint32_t kSharedAfterFrames = 2;
// A candidate decodes far louder than its neighbours when its RMS level is
// this many times the loudest of theirs, or of the floor when they are
// quieter: a click or the start of a burst, spread over the frame, stays well
// below it; junk decodes near full scale.
constexpr double kLouderFactor = 6.0;
constexpr double kLevelFloorRms = 1000.0;
constexpr std::size_t kSampleBytes = 2;

struct ListedFrame {
    std::uint64_t index = 0;   // among the listed frames
    std::uint32_t offset = 0;  // in the data
    std::uint32_t size = 0;
    std::uint32_t samples = 0;
    std::int32_t sampleRate = 0;
    // What one decoder decodes alike: a change of these ends its stream.
    int version = 0;
    int layer = 0;
    int channels = 0;
    bool sideInfoBroken = false;  // a rule every valid stream keeps is broken
    bool leftOut = false;
};

class DataReader {
public:
    DataReader(const std::string& path, std::uint64_t dataOffset)
        : path_(path),
          base_(dataOffset),
          file_(KelRef<hostkit::FileStream>::Adopt(new hostkit::FileStream(path, hostkit::FileStream::Mode::Read))) {
        Check(file_->Open(hostkit::kOpenRead, 0), path, "cannot open the file for reading");
    }
    ~DataReader() { file_->Close(); }
    DataReader(const DataReader&) = delete;
    DataReader& operator=(const DataReader&) = delete;

    // `count` bytes of the data from `at` into out.
    void read(std::uint32_t at, std::uint8_t* out, std::uint32_t count) {
        Check(file_->SetPosition(static_cast<std::uint32_t>(base_ + at)), path_, "cannot read the file");
        std::uint32_t got = 0;
        const KelResult r = file_->Read(out, count, &got);
        if (got != count) Check(r == kResOk ? kResEndOfData : r, path_, "cannot read the file");
    }
    // At least `need` bytes of the data from `at`, of no more than `end`,
    // read ahead in blocks.
    const std::uint8_t* bytes(std::uint32_t at, std::uint32_t need, std::uint32_t end) {
        if (at >= blockAt_ && at + need <= blockAt_ + block_.size()) return block_.data() + (at - blockAt_);
        block_.resize(std::min(std::max(need, kListBlockBytes), end - at));
        blockAt_ = at;
        read(at, block_.data(), static_cast<std::uint32_t>(block_.size()));
        return block_.data();
    }

private:
    std::string path_;
    std::uint64_t base_;
    KelRef<hostkit::FileStream> file_;
    std::vector<std::uint8_t> block_;
    std::uint32_t blockAt_ = 0;
};

// The bytes a decoder reads, from memory.
struct MemoryInput {
    const std::vector<std::uint8_t>* bytes = nullptr;
    std::size_t at = 0;
    static ssize_t Read(void* self, void* buffer, std::size_t count) {
        MemoryInput* in = static_cast<MemoryInput*>(self);
        const std::size_t n = std::min(count, in->bytes->size() - in->at);
        std::memcpy(buffer, in->bytes->data() + in->at, n);
        in->at += n;
        return static_cast<ssize_t>(n);
    }
};

// A frame's decoded level; `decoded` is false when the decoder gave no
// samples for it.
struct FrameLevel {
    bool decoded = false;
    bool silent = true;
    double rms = 0.0;
};

// Decodes the frames of `window` (adjoining in the data as kept, in order)
// and measures each one.
std::vector<FrameLevel> DecodeWindow(DataReader& data, const std::vector<const ListedFrame*>& window) {
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint64_t> starts;
    for (const ListedFrame* f : window) {
        starts.push_back(bytes.size());
        bytes.resize(bytes.size() + f->size);
        data.read(f->offset, bytes.data() + starts.back(), f->size);
    }
    std::vector<FrameLevel> levels(window.size());
    hostkit::Mpg123Core core;
    MemoryInput input{&bytes, 0};
    if (core.openReader(&input, MemoryInput::Read, nullptr, bytes.size()) != kResOk) return levels;
    // Everything decoded, then handed to the frames the decoder did not pass over.
    std::vector<std::uint8_t> pcm;
    std::vector<hostkit::SkippedStretch> skipped;
    std::vector<std::uint8_t> piece(kDecodedPieceBytes);
    for (;;) {
        std::size_t done = 0;
        const hostkit::Mpg123Core::Step step = core.read(piece.data(), piece.size(), done);
        pcm.insert(pcm.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(done));
        for (const hostkit::SkippedStretch& s : core.takeSkipped()) skipped.push_back(s);
        if (step != hostkit::Mpg123Core::Step::Decoded) break;
    }
    const std::size_t channels = core.channels() > 0 ? static_cast<std::size_t>(core.channels()) : 1;
    std::size_t at = 0;
    for (std::size_t i = 0; i < window.size(); ++i) {
        const std::uint64_t from = starts[i];
        const std::uint64_t to = from + window[i]->size;
        const bool passedOver = std::any_of(skipped.begin(), skipped.end(), [&](const hostkit::SkippedStretch& s) {
            return s.offset < to && s.offset + s.size > from;
        });
        const std::size_t need = window[i]->samples * channels * kSampleBytes;
        if (passedOver || pcm.size() - at < need) continue;
        FrameLevel& l = levels[i];
        l.decoded = true;
        double sum = 0.0;
        for (std::size_t k = 0; k < need; k += kSampleBytes) {
            std::int16_t v = 0;
            std::memcpy(&v, pcm.data() + at + k, kSampleBytes);
            if (v != 0) l.silent = false;
            sum += static_cast<double>(v) * v;
        }
        l.rms = std::sqrt(sum / static_cast<double>(need / kSampleBytes));
        at += need;
    }
    return levels;
}

bool SameFormat(const ListedFrame& a, const ListedFrame& b) {
    return a.version == b.version && a.layer == b.layer && a.sampleRate == b.sampleRate && a.channels == b.channels;
}

// The frames kept next to frames[i]: `count` of them in the direction
// `step`, nearest first; fewer where the data or frames of its format end.
std::vector<std::size_t> KeptBeside(const std::deque<ListedFrame>& frames, std::size_t i, int step, std::size_t count,
                                    std::uint64_t firstKept) {
    std::vector<std::size_t> out;
    for (std::ptrdiff_t k = static_cast<std::ptrdiff_t>(i) + step;
         out.size() < count && k >= 0 && k < static_cast<std::ptrdiff_t>(frames.size()); k += step) {
        const ListedFrame& f = frames[static_cast<std::size_t>(k)];
        if (f.index < firstKept || !SameFormat(f, frames[i])) break;
        if (!f.leftOut) out.push_back(static_cast<std::size_t>(k));
    }
    return out;
}

// The levels of the frames of the last window decoded, by index.
struct DecodedWindow {
    std::vector<std::uint64_t> indexes;
    std::vector<FrameLevel> levels;
};

// The levels of `window` from `last` when they are a stretch of it (the
// frames before them only prime the decoder further), else decoded and kept
// in `last`; levels[at] is that of window[at].
std::vector<FrameLevel> LevelsOf(DataReader& data, const std::vector<const ListedFrame*>& window, std::size_t needed,
                                 DecodedWindow& last) {
    for (std::size_t start = 0; start + needed <= last.indexes.size(); ++start) {
        std::size_t k = 0;
        while (k < needed && last.indexes[start + k] == window[k]->index) ++k;
        if (k == needed)
            return std::vector<FrameLevel>(last.levels.begin() + static_cast<std::ptrdiff_t>(start),
                                           last.levels.begin() + static_cast<std::ptrdiff_t>(start + needed));
    }
    last.levels = DecodeWindow(data, window);
    last.indexes.clear();
    for (const ListedFrame* f : window) last.indexes.push_back(f->index);
    return last.levels;
}

// Whether frames[c] is suspect, decoded with its neighbours in the data as
// kept; `suspect` says why.
bool Judge(DataReader& data, const std::deque<ListedFrame>& frames, std::size_t c, std::uint64_t firstKept,
           DecodedWindow& last, SuspectFrame& suspect) {
    std::vector<std::uint8_t> head(frames[c].size);
    data.read(frames[c].offset, head.data(), frames[c].size);
    const std::uint32_t priming = hostkit::TimelineOf(head.data(), frames[c].size).primingFrames;
    const std::vector<std::size_t> before = KeptBeside(frames, c, -1, kNeighbourFrames + priming, firstKept);
    const std::vector<std::size_t> after = KeptBeside(frames, c, 1, kNeighbourFrames + kSharedAfterFrames, firstKept);
    if (before.size() < kNeighbourFrames || after.size() < kNeighbourFrames) return false;
    std::vector<const ListedFrame*> window;
    for (auto k = before.rbegin(); k != before.rend(); ++k) window.push_back(&frames[*k]);
    const std::size_t at = window.size();
    window.push_back(&frames[c]);
    for (const std::size_t k : after) window.push_back(&frames[k]);
    const std::vector<FrameLevel> levels = LevelsOf(data, window, at + 1 + kNeighbourFrames, last);

    const FrameLevel& own = levels[at];
    double loudest = 0.0;
    for (std::size_t k = at - kNeighbourFrames; k <= at + kNeighbourFrames; ++k)
        if (k != at) loudest = std::max(loudest, levels[k].rms);
    suspect = SuspectFrame{frames[c].offset, frames[c].size, frames[c].samples, frames[c].sampleRate};
    // Nothing decoded for it; or side information no valid stream has and
    // nothing but zeros for it, which is how libmpg123 fills a frame it
    // refuses (a valid frame may decode to silence, but never has such side
    // information).
    if (!own.decoded || (own.silent && frames[c].sideInfoBroken)) {
        suspect.refused = true;
        return true;
    }
    suspect.louder = own.rms / std::max(loudest, kLevelFloorRms);
    return suspect.louder >= kLouderFactor;
}

// The frames of the walk with index from..to (fewer where the data ends,
// or where frames cannot be stepped through: free format), stepped through
// from the last mark at or before `from`.
std::deque<ListedFrame> FramesOf(DataReader& data, const FrameWalk& walk, std::uint64_t from, std::uint64_t to) {
    std::deque<ListedFrame> out;
    auto mark = std::upper_bound(walk.marks.begin(), walk.marks.end(), from,
                                 [](std::uint64_t i, const FrameMark& m) { return i < m.index; });
    if (mark == walk.marks.begin()) return out;
    --mark;
    std::uint64_t index = mark->index;
    // The run that holds the mark, and the runs after it.
    auto run = std::upper_bound(walk.runs.begin(), walk.runs.end(), mark->offset,
                                [](std::uint32_t at, const FrameInfo& r) { return at < r.offset; });
    if (run == walk.runs.begin()) return out;
    --run;
    for (std::uint32_t at = mark->offset; run != walk.runs.end() && index <= to;) {
        const std::uint32_t end = run->offset + run->size;
        if (end - at < hostkit::kMpegHeaderBytes) {
            if (++run != walk.runs.end()) at = run->offset;
            continue;
        }
        hostkit::MpegHeader h;
        if (!hostkit::ParseMpegHeader(data.bytes(at, hostkit::kMpegHeaderBytes, end), h) || h.frameBytes == 0 ||
            h.frameBytes > end - at)
            break;
        if (index >= from) {
            ListedFrame f{index, at, h.frameBytes, h.samplesPerFrame, h.sampleRate, h.version, h.layer, h.channels};
            f.sideInfoBroken = std::binary_search(walk.sideInfoBroken.begin(), walk.sideInfoBroken.end(), index);
            out.push_back(f);
        }
        ++index;
        at += h.frameBytes;
    }
    return out;
}

// The candidates, by index, in order: the frames whose side information
// breaks a rule, and the frames on either side of bytes that are not frames.
std::vector<std::uint64_t> Candidates(const FrameWalk& walk) {
    std::vector<std::uint64_t> out = walk.sideInfoBroken;
    for (std::size_t k = 1; k < walk.runs.size(); ++k) {
        const std::uint32_t start = walk.runs[k].offset;
        const auto mark = std::lower_bound(walk.marks.begin(), walk.marks.end(), start,
                                           [](const FrameMark& m, std::uint32_t at) { return m.offset < at; });
        if (mark == walk.marks.end() || mark->offset != start || mark->index == 0) continue;
        out.push_back(mark->index - 1);
        out.push_back(mark->index);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

}  // namespace

std::vector<SuspectFrame> FindSuspectFrames(const std::string& path, std::uint64_t dataOffset, const FrameWalk& walk) {
    std::vector<SuspectFrame> suspects;
    const std::vector<std::uint64_t> candidates = Candidates(walk);
    if (walk.frames == 0 || candidates.empty()) return suspects;
    DataReader data(path, dataOffset);
    // An info frame is no sound: the decoder starts after it.
    const std::uint64_t firstKept = walk.info.present ? 1 : 0;
    // Each candidate in order, in the data as kept: without the suspect
    // frames found before it. One without neighbours enough on a side (at
    // the data's ends, next to another format) is not judged.
    std::vector<std::uint64_t> leftOut;
    DecodedWindow last;
    for (const std::uint64_t c : candidates) {
        const std::uint64_t from = c > kFramesBefore ? c - kFramesBefore : 0;
        std::deque<ListedFrame> frames = FramesOf(data, walk, from, c + kNeighbourFrames + kSharedAfterFrames);
        const auto own = std::find_if(frames.begin(), frames.end(), [c](const ListedFrame& f) { return f.index == c; });
        if (own == frames.end()) continue;
        for (ListedFrame& f : frames) f.leftOut = std::binary_search(leftOut.begin(), leftOut.end(), f.index);
        SuspectFrame s;
        if (!Judge(data, frames, static_cast<std::size_t>(own - frames.begin()), firstKept, last, s)) continue;
        leftOut.push_back(c);
        suspects.push_back(s);
    }
    return suspects;
}

}  // namespace qrbtool
