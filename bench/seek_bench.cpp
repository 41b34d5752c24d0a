#include "seek_bench.h"

#include <memory>
#include <string>
#include <vector>

#include "codec_hooks.h"
#include "frame_walk.h"
#include "kel/ids.h"
#include "loader.h"

namespace qrbbench {

namespace {

// One second of 44.1 kHz stereo in decoded 16-bit bytes.
constexpr std::uint64_t kSecondBytes = 44100 * 4;

std::unique_ptr<hostkit::HostSession>& Session() {
    static std::unique_ptr<hostkit::HostSession> session;
    return session;
}

}  // namespace

bool LastSecondSeeker::begin(const std::vector<hostkit::MemoryStream*>& streams, std::string& error) {
    std::unique_ptr<hostkit::HostSession>& session = Session();
    if (!session) {
        session = hostkit::HostSession::open(hostkit::ModulePathBesideProgram(), &error, hostkit::MakeCodecHooks());
        if (!session) {
            error = "cannot load the module: " + error;
            return false;
        }
    }
    if (streams.empty() ||
        session->module().get(kDecompressorClassId, IKelSoundDecompress::kIid, &decompressor_) != kResOk) {
        error = "no decompressor";
        return false;
    }
    const WalkResult walk = WalkFrames(streams.front());
    frames_ = walk.frames;
    offset_ = static_cast<std::uint32_t>(walk.decodedBytes > kSecondBytes ? walk.decodedBytes - kSecondBytes : 0);
    for (auto* stream : streams) {
        if (decompressor_->BeginDecompress(nullptr, stream, nullptr, nullptr) != kResOk) {
            error = "BeginDecompress failed";
            return false;
        }
        begun_ = stream;
    }
    return true;
}

bool LastSecondSeeker::seek(hostkit::MemoryStream* stream) {
    std::uint32_t inFrame = 0;
    const bool ok = decompressor_->SeekDecompress(offset_, stream, nullptr, &inFrame) == kResOk;
    benchmark::DoNotOptimize(inFrame);
    return ok;
}

LastSecondSeeker::~LastSecondSeeker() {
    if (decompressor_ == nullptr) return;
    if (begun_ != nullptr) decompressor_->EndDecompress(begun_, nullptr);
    decompressor_->Release();
}

void SeekLastSecond(benchmark::State& state, const BenchInput& input) {
    // One stream per copy of the data, seeked in turn (see ColdCopies).
    std::vector<hostkit::MemoryStream*> streams;
    for (const auto& copy : ColdCopies(input)) streams.push_back(new hostkit::MemoryStream(copy));
    {
        LastSecondSeeker seeker;
        std::string error;
        if (!seeker.begin(streams, error)) {
            state.SkipWithError(error.c_str());
        } else {
            std::size_t next = 0;
            for (auto _ : state) {
                if (!seeker.seek(streams[next])) {
                    state.SkipWithError("SeekDecompress failed");
                    break;
                }
                next = (next + 1) % streams.size();
            }
        }
        state.counters["frames"] = seeker.frames();
    }
    for (auto* stream : streams) stream->Release();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(input.bytes->size()));
}

void EndSeekSession() { Session().reset(); }

}  // namespace qrbbench
