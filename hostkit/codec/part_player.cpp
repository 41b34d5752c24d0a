#include "part_player.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <new>
#include <utility>
#include <vector>

#include "decode_span.h"
#include "frame_index.h"
#include "hostkit/core/faults.h"
#include "hostkit/core/host_results.h"
#include "hostkit/core/memory_stream.h"
#include "hostkit/core/side_by_side.h"
#include "kel/ref.h"

namespace hostkit {

namespace {

constexpr std::uint64_t kPcmSampleBytes = 2;
// Frames a part's data holds after its last, so that the decoder hands that
// one on whole as it does in the one pass, where more frames follow.
constexpr std::uint64_t kTailFrames = 2;
// Parts a span must hold to be decoded in parts.
constexpr std::uint64_t kMinParts = 2;
// The one MPEG version whose restarts give the one pass's samples. Data of
// MPEG-2 and MPEG-2.5 restarted after priming was seen to differ from the
// one pass in single frames far after the restart (in conformance streams
// and in LAME's own at low rates, where the bit reservoir reaches back over
// many frames), so it is decoded in one pass.
constexpr int kRestartsExactly = 1;

struct Part {
    bool used = false;
    bool last = false;
    std::uint64_t skip = 0;    // decoded bytes before the part's first
    std::uint64_t length = 0;  // bytes the part hands on (UINT64_MAX: up to the data's end)
    std::uint32_t from = 0;    // the part's data: the frame its decoder starts with,
    std::uint32_t to = 0;      // up to a few frames after its last
    KelRef<HostStream> stream;
    std::vector<std::uint8_t> pcm;
    std::uint64_t made = 0;
    KelResult result = kResOk;
};

// Where the sound's parts begin and what their data is.
class PartLayout {
public:
    PartLayout(const PlaybackTimeline& t, const FrameIndex& index, SoundSpan span, unsigned jobs)
        : t_(t), index_(index), span_(span) {
        frameBytes_ = kPcmSampleBytes * t.channels;
        decodedFrameBytes_ = t.samplesPerFrame * frameBytes_;
        const std::uint64_t stop = std::min<std::uint64_t>(span.stop, index.frames * decodedFrameBytes_);
        firstFrame_ = span.start / decodedFrameBytes_;
        const std::uint64_t frames = stop > span.start ? (stop - span.start) / decodedFrameBytes_ + 1 : 1;
        framesPerPart_ = std::max<std::uint64_t>(
            1, std::min<std::uint64_t>(kPartBytes / decodedFrameBytes_, (frames + jobs - 1) / jobs));
        // Part k > 0 begins at a frame whose data, tail included, the data holds,
        // before the sound's stop.
        count_ = 1;
        while (true) {
            const std::uint64_t frame = firstFrame_ + count_ * framesPerPart_;
            if (frame + kTailFrames > index.frames || frame * decodedFrameBytes_ >= stop) break;
            ++count_;
        }
    }

    std::uint64_t count() const { return count_; }

    void describe(std::uint64_t k, Part& part) const {
        const std::uint64_t begin = k == 0 ? span_.start : (firstFrame_ + k * framesPerPart_) * decodedFrameBytes_;
        part.used = true;
        part.last = k + 1 == count_;
        const std::uint64_t next = (firstFrame_ + (k + 1) * framesPerPart_) * decodedFrameBytes_;
        part.length = part.last ? (span_.stop == UINT64_MAX ? UINT64_MAX : span_.stop - begin) : next - begin;
        const StartPlan plan = PlanStart(t_, frameBytes_, begin);
        part.skip = plan.before;
        const std::uint64_t restart = plan.seekOffset / decodedFrameBytes_;
        part.from = plan.seekOffset == 0 ? 0 : index_.restartOffsets[(restart - index_.firstDecoded) / index_.cycle];
        part.to = static_cast<std::uint32_t>(index_.dataBytes);
        if (!part.last) {
            const std::uint64_t end = next / decodedFrameBytes_ + kTailFrames;
            const std::uint64_t m = (end - index_.firstDecoded + index_.cycle - 1) / index_.cycle;
            if (m < index_.restartOffsets.size()) part.to = index_.restartOffsets[m];
        }
        part.stream.reset();
        part.pcm.clear();
        part.made = 0;
        part.result = kResOk;
    }

private:
    const PlaybackTimeline& t_;
    const FrameIndex& index_;
    SoundSpan span_;
    std::uint64_t frameBytes_ = 0;
    std::uint64_t decodedFrameBytes_ = 0;
    std::uint64_t framesPerPart_ = 0;
    std::uint64_t firstFrame_ = 0;
    std::uint64_t count_ = 0;
};

// The part's data, read from the data stream into a stream of its own.
KelResult ReadPart(HostStream* data, Part& part) {
    KelResult r = data->SetPosition(part.from);
    if (r != kResOk) return r;
    std::vector<std::uint8_t> bytes(part.to - part.from);
    std::uint32_t got = 0;
    while (got < bytes.size()) {
        std::uint32_t n = 0;
        const auto want = static_cast<std::uint32_t>(bytes.size() - got);
        r = data->Read(bytes.data() + got, want, &n);
        got += std::min(n, want);
        if (r != kResOk && r != kResEndOfData) return r;
        // The data the index walked ends early: it changed under the player.
        if (got < bytes.size() && (r == kResEndOfData || n == 0)) return kResEndOfData;
    }
    part.stream.adopt(new MemoryStream(std::move(bytes)));
    return kResOk;
}

// On the part's thread: the part through a decompressor that only this
// thread uses meanwhile.
void DecodePart(IKelSoundDecompress* decompressor, std::vector<std::uint8_t>& block, Part& part) {
    if (!part.used) return;
    try {
        if (!part.last) part.pcm.reserve(static_cast<std::size_t>(part.length));
        const PcmSink keep = [&part](const std::uint8_t* data, std::uint32_t size) -> KelResult {
            part.pcm.insert(part.pcm.end(), data, data + size);
            return kResOk;
        };
        KelResult r = decompressor->BeginDecompress(nullptr, part.stream.get(), nullptr, nullptr);
        if (r == kResOk) r = DecodeSpan(decompressor, part.skip, part.length, block, keep, part.made);
        const KelResult ended = decompressor->EndDecompress(part.stream.get(), nullptr);
        if (r == kResOk && ended != kResOk) r = ended;
        // A part before the last holds its whole length, as more frames follow it.
        if (r == kResOk && !part.last && part.made != part.length) r = kResEndOfData;
        part.result = r;
    } catch (const std::bad_alloc&) {
        part.result = kResOutOfMemory;
    }
}

// On this thread: the parts' bytes to the sink in order (which may throw); the first
// part that failed ends it with its failure, after what it decoded.
// Each part's buffer goes on to the part of the round after at its place.
KelResult HandOn(std::vector<Part>& parts, std::vector<Part>& after, const PcmSink& sink, PlayReport& report) {
    for (std::size_t k = 0; k < parts.size(); ++k) {
        Part& part = parts[k];
        if (!part.used) continue;
        // The whole part in as few calls as 32-bit sizes allow.
        for (std::size_t at = 0; at < part.pcm.size();) {
            const auto size = static_cast<std::uint32_t>(std::min<std::size_t>(UINT32_MAX, part.pcm.size() - at));
            const KelResult s = sink(part.pcm.data() + at, size);
            if (s != kResOk) return s;
            report.bytesDelivered += size;
            at += size;
        }
        if (part.result != kResOk) return part.result;
        part.used = false;
        part.stream.reset();
        part.pcm.clear();
        part.pcm.swap(after[k].pcm);
    }
    return kResOk;
}

}  // namespace

KelResult PlayInParts(LoadedModule& module, IKelSoundDecompress* decompressor, HostStream* dataStream,
                      const SoundFormatRecord& format, const PlaybackTimeline& timeline,
                      const PlayOptions& options, const PcmSink& sink, PlayReport& report, bool& inParts) {
    inParts = false;
    if (options.jobs < 2 || !timeline.hasFrames || timeline.version != kRestartsExactly ||
        timeline.samplesPerFrame == 0 || timeline.channels == 0)
        return kResOk;
    const SoundSpan span = SpanOf(timeline, options);
    if (span.start >= span.stop) return kResOk;
    // The one pass's own limit on where it may start.
    const std::uint64_t frameBytes = kPcmSampleBytes * timeline.channels;
    if (PlanStart(timeline, frameBytes, span.start).seekOffset > UINT32_MAX) return kResOk;
    if (span.stop - span.start < options.minPartedBytes) return kResOk;

    inParts = true;
    FrameIndex index;
    KelResult r = IndexFrames(dataStream, timeline, index);
    if (r != kResOk) return r;
    const PartLayout layout(timeline, index, span, options.jobs);
    if (!index.uniform || layout.count() < kMinParts) {
        inParts = false;
        return kResOk;
    }

    // The decompressors, made here; the given one is the first.
    const auto workers = static_cast<std::size_t>(std::min<std::uint64_t>(options.jobs, layout.count()));
    std::vector<KelRef<IKelSoundDecompress>> made(workers);
    std::vector<IKelSoundDecompress*> decompressors(workers, decompressor);
    for (std::size_t k = 1; k < workers; ++k) {
        r = MakeDecompressor(module, format, made[k]);
        if (r != kResOk) return r;
        decompressors[k] = made[k].get();
    }
    report.parts = layout.count();
    const std::uint32_t blockBytes = options.blockBytes > 0 ? options.blockBytes : 1;
    std::vector<std::vector<std::uint8_t>> blocks(workers, std::vector<std::uint8_t>(blockBytes));
    std::vector<Part> reading(workers), decoding(workers), handing(workers);
    std::uint64_t next = 0;
    const auto readRound = [&]() -> KelResult {
        for (Part& part : reading) {
            part.used = false;
            if (next == layout.count()) continue;
            layout.describe(next++, part);
            const KelResult read = ReadPart(dataStream, part);
            if (read != kResOk) return read;
        }
        return kResOk;
    };
    r = readRound();
    if (r != kResOk) return r;

    // Room for every task first: nothing may throw while threads run. While
    // a test counts host calls, the tasks take turns, so that the calls come
    // in one order.
    KelResult handed = kResOk;
    KelResult read = kResOk;
    // What the sink throws goes on from here once every thread has ended.
    std::exception_ptr thrown;
    std::vector<std::function<void()>> tasks;
    tasks.reserve(workers + 1);
    tasks.emplace_back([&] {
        try {
            handed = HandOn(handing, reading, sink, report);
            if (handed == kResOk) read = readRound();
        } catch (...) {
            thrown = std::current_exception();
        }
    });
    for (std::size_t k = 0; k < workers; ++k)
        tasks.emplace_back([&, k] { DecodePart(decompressors[k], blocks[k], decoding[k]); });
    const bool inTurn = Faults::instance().counting();
    for (;;) {
        std::swap(handing, decoding);
        std::swap(decoding, reading);
        const bool more = std::any_of(decoding.begin(), decoding.end(), [](const Part& p) { return p.used; }) ||
                          std::any_of(handing.begin(), handing.end(), [](const Part& p) { return p.used; });
        if (!more) return kResOk;
        if (inTurn) RunInTurn(tasks);
        else RunSideBySide(tasks);
        if (thrown) std::rethrow_exception(thrown);
        if (handed != kResOk) return handed;
        if (read != kResOk) return read;
    }
}

}  // namespace hostkit
