// The frame walk of MPEG data through the bit reader and the frame locator,
// over memory and over a file, beside libmpg123 counting the same frames, and
// side by side with a plain copy of the same bytes and the decompressor's seek.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_inputs.h"
#include "frame_spans.h"
#include "hostkit/core/bytes_and_units.h"
#include "hostkit/core/faults.h"
#include "hostkit/core/file_stream.h"
#include "hostkit/core/memory_stream.h"
#include "hostkit/core/stream_base.h"
#include "mpg123_frames.h"
#include "seek_bench.h"

namespace {

using qrbbench::BenchInput;

// True when the walk found the frames libmpg123 counts; otherwise the run
// ends with the two counts as its error.
bool WalkedAll(benchmark::State& state, const BenchInput& input, std::uint32_t frames) {
    if (static_cast<std::int64_t>(frames) == input.walkFrames) return true;
    const std::string error = "the walk found " + std::to_string(frames) + " frames; libmpg123 counts " +
                              std::to_string(input.walkFrames) + " before the last";
    state.SkipWithError(error.c_str());
    return false;
}

void SetFrameCounters(benchmark::State& state, std::uint64_t frames, std::size_t bytes) {
    state.counters["frames"] = static_cast<double>(frames);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}

// The walk over memory, from copies of the data that together outgrow the
// processor's caches: a short input walks from memory as a long one does,
// so the time per minute compares like with like.
void WalkMemory(benchmark::State& state, const BenchInput& input) {
    std::vector<hostkit::MemoryStream*> streams;
    for (const auto& copy : qrbbench::ColdCopies(input)) streams.push_back(new hostkit::MemoryStream(copy));
    std::uint32_t frames = 0;
    std::size_t next = 0;
    for (auto _ : state) {
        frames = qrbbench::WalkFrames(streams[next]).frames;
        next = (next + 1) % streams.size();
        benchmark::DoNotOptimize(frames);
        if (!WalkedAll(state, input, frames)) break;
    }
    for (auto* stream : streams) stream->Release();
    SetFrameCounters(state, frames, input.bytes->size());
}

void WalkFile(benchmark::State& state, const BenchInput& input) {
    std::uint32_t frames = 0;
    for (auto _ : state) {
        auto* stream = new hostkit::FileStream(input.path, hostkit::FileStream::Mode::Read);
        if (stream->Open(hostkit::kOpenRead, 0) != kResOk) {
            stream->Release();
            state.SkipWithError("cannot open the file");
            return;
        }
        frames = qrbbench::WalkFrames(stream).frames;
        benchmark::DoNotOptimize(frames);
        stream->Close();
        stream->Release();
        if (!WalkedAll(state, input, frames)) break;
    }
    SetFrameCounters(state, frames, input.bytes->size());
}

// The walk, a plain copy of the same bytes and the seek, side by side: each
// iteration times one of each, so that the machine's load and the state of
// the caches weigh on all three alike. The walk and the seek take one copy of
// the data, the plain copy another, in turn; every copy is out of the caches
// by the time it is read again. Counters: the mean milliseconds of each.
void WalkCopySeek(benchmark::State& state, const BenchInput& input) {
    const auto& copies = qrbbench::ColdCopies(input);
    std::vector<hostkit::MemoryStream*> streams;
    for (const auto& copy : copies) streams.push_back(new hostkit::MemoryStream(copy));
    std::vector<std::uint8_t> target(input.bytes->size(), 1);
    using Clock = std::chrono::steady_clock;
    double walkSeconds = 0, copySeconds = 0, seekSeconds = 0;
    {
        qrbbench::LastSecondSeeker seeker;
        std::string error;
        if (!seeker.begin(streams, error)) {
            state.SkipWithError(error.c_str());
        } else {
            std::size_t k = 0;
            for (auto _ : state) {
                const auto t0 = Clock::now();
                const std::uint32_t frames = qrbbench::WalkFrames(streams[k]).frames;
                benchmark::DoNotOptimize(frames);
                const auto t1 = Clock::now();
                const std::vector<std::uint8_t>& other = *copies[(k + 1) % copies.size()];
                std::memcpy(target.data(), other.data(), other.size());
                benchmark::ClobberMemory();
                const auto t2 = Clock::now();
                if (!seeker.seek(streams[k], error)) {
                    state.SkipWithError(error.c_str());
                    break;
                }
                const auto t3 = Clock::now();
                if (!WalkedAll(state, input, frames)) break;
                walkSeconds += std::chrono::duration<double>(t1 - t0).count();
                copySeconds += std::chrono::duration<double>(t2 - t1).count();
                seekSeconds += std::chrono::duration<double>(t3 - t2).count();
                k = (k + 1) % streams.size();
            }
            // The last copy made is of the input's bytes, like every copy.
            if (!state.error_occurred() && std::memcmp(target.data(), input.bytes->data(), target.size()) != 0)
                state.SkipWithError("the copy's bytes differ from the input's");
        }
    }
    for (auto* stream : streams) stream->Release();
    const auto mean = [](double seconds) {
        return benchmark::Counter(seconds * hostkit::kMsPerSecondReal, benchmark::Counter::kAvgIterations);
    };
    state.counters["walk_ms"] = mean(walkSeconds);
    state.counters["copy_ms"] = mean(copySeconds);
    state.counters["seek_ms"] = mean(seekSeconds);
}

// libmpg123 fed the bytes from memory, walking frame by frame without decoding.
void Mpg123FeedFrames(benchmark::State& state, const BenchInput& input) {
    std::uint64_t frames = 0;
    for (auto _ : state) {
        qrbbench::Mpg123Handle h;
        if (h.handle == nullptr || mpg123_open_feed(h.handle) != MPG123_OK ||
            mpg123_feed(h.handle, input.bytes->data(), input.bytes->size()) != MPG123_OK) {
            state.SkipWithError("libmpg123 refused the feed");
            return;
        }
        frames = 0;
        for (;;) {
            const int r = mpg123_framebyframe_next(h.handle);
            if (r == MPG123_OK || r == MPG123_NEW_FORMAT) {
                ++frames;
                continue;
            }
            break;
        }
        benchmark::DoNotOptimize(frames);
    }
    SetFrameCounters(state, frames, input.bytes->size());
}

// libmpg123 opening the file and scanning it for its frame count.
void Mpg123FileScan(benchmark::State& state, const BenchInput& input) {
    off_t frames = 0;
    for (auto _ : state) {
        qrbbench::Mpg123Handle h;
        if (h.handle == nullptr || mpg123_open(h.handle, input.path.c_str()) != MPG123_OK ||
            mpg123_scan(h.handle) != MPG123_OK) {
            state.SkipWithError("libmpg123 cannot scan the file");
            return;
        }
        frames = mpg123_framelength(h.handle);
        benchmark::DoNotOptimize(frames);
    }
    SetFrameCounters(state, static_cast<std::uint64_t>(frames), input.bytes->size());
}

using BenchFunction = void (*)(benchmark::State&, const BenchInput&);

struct BenchRow {
    const char* name;
    BenchFunction run;
};

static const BenchRow kRows[] = {
    {"WalkMemory", WalkMemory},
    {"Mpg123FeedFrames", Mpg123FeedFrames},
    {"WalkFile", WalkFile},
    {"Mpg123FileScan", Mpg123FileScan},
    {"SeekLastSecond", qrbbench::SeekLastSecond},
    {"WalkCopySeek", WalkCopySeek},
};

// The host streams of a benchmark named by --cut-streams=NAME[,NAME...]
// deliver nothing from their kCutFromRead-th read on, as streams that end
// early would; scripts/bench's own test sees the checks catch it.
constexpr char kCutFlag[] = "--cut-streams=";
constexpr std::uint64_t kCutFromRead = 8;

struct CutStreams {
    CutStreams() {
        hostkit::Faults::instance().failFrom(kCutFromRead, hostkit::FaultKind::Empty, kResOk, "HostStream::Read");
    }
    ~CutStreams() { hostkit::Faults::instance().reset(); }
};

std::string TakeCutStreams(int& argc, char** argv) {
    std::string names;
    int kept = 1;
    const std::size_t flagLength = std::strlen(kCutFlag);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kCutFlag, flagLength) == 0)
            names += "," + std::string(argv[i] + flagLength);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return names + ",";
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<BenchInput> inputs;
    std::string error;
    if (!qrbbench::TakeInputs(argc, argv, inputs, error)) {
        std::fprintf(stderr, "qrb_bench: %s\n", error.c_str());
        return 2;
    }
    if (inputs.empty()) {
        std::fprintf(stderr, "qrb_bench: name at least one --input=LABEL=PATH (an MP3 file)\n");
        return 2;
    }
    const std::string cut = TakeCutStreams(argc, argv);
    for (BenchInput& input : inputs) input.walkFrames = qrbbench::WalkFramesOf(qrbbench::Mpg123FrameCount(*input.bytes));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    for (const BenchInput& input : inputs) {
        for (const BenchRow& row : kRows) {
            const std::string name = std::string(row.name) + "/" + input.label;
            benchmark::internal::Benchmark* registered =
                cut.find("," + std::string(row.name) + ",") == std::string::npos
                    ? benchmark::RegisterBenchmark(name.c_str(), row.run, input)
                    : benchmark::RegisterBenchmark(name.c_str(), [run = row.run](benchmark::State& state,
                                                                                 const BenchInput& in) {
                          CutStreams cutStreams;
                          run(state, in);
                      }, input);
            registered->Unit(benchmark::kMillisecond)->UseRealTime();
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    qrbbench::EndSeekSession();
    return 0;
}
