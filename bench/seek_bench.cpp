#include "seek_bench.h"

#include <memory>
#include <string>
#include <vector>

#include "codec_hooks.h"
#include "frame_walk.h"
#include "host/kel_ids.h"
#include "host/module_interfaces.h"
#include "loader.h"
#include "streams.h"

namespace qrbbench {

namespace {

// One second of 44.1 kHz stereo in decoded 16-bit bytes.
constexpr std::uint64_t kSecondBytes = 44100 * 4;

std::unique_ptr<hostkit::HostSession>& Session() {
    static std::unique_ptr<hostkit::HostSession> session;
    return session;
}

}  // namespace

void SeekLastSecond(benchmark::State& state, const BenchInput& input) {
    std::unique_ptr<hostkit::HostSession>& session = Session();
    if (!session) {
        std::string error;
        session = hostkit::HostSession::open(hostkit::ModulePathBesideProgram(), &error, hostkit::MakeCodecHooks());
        if (!session) {
            state.SkipWithError(("cannot load the module: " + error).c_str());
            return;
        }
    }
    IKelSoundDecompress* decompressor = nullptr;
    if (session->module().get(kDecompressorClassId, kIidIKelSoundDecompress, &decompressor) != kResOk) {
        state.SkipWithError("no decompressor");
        return;
    }
    // One stream per copy of the data, seeked in turn (see ColdCopies).
    std::vector<hostkit::MemoryStream*> streams;
    for (const auto& copy : ColdCopies(input)) streams.push_back(new hostkit::MemoryStream(copy));
    const WalkResult walk = WalkFrames(streams.front());
    const std::uint64_t target = walk.decodedBytes > kSecondBytes ? walk.decodedBytes - kSecondBytes : 0;
    const auto offset = static_cast<std::uint32_t>(target);
    bool begun = true;
    for (auto* stream : streams) begun = begun && decompressor->BeginDecompress(nullptr, stream, nullptr, nullptr) == kResOk;
    if (!begun) {
        state.SkipWithError("BeginDecompress failed");
    } else {
        std::size_t next = 0;
        for (auto _ : state) {
            std::uint32_t inFrame = 0;
            if (decompressor->SeekDecompress(offset, streams[next], nullptr, &inFrame) != kResOk) {
                state.SkipWithError("SeekDecompress failed");
                break;
            }
            next = (next + 1) % streams.size();
            benchmark::DoNotOptimize(inFrame);
        }
        decompressor->EndDecompress(streams.front(), nullptr);
    }
    decompressor->Release();
    for (auto* stream : streams) stream->Release();
    state.counters["frames"] = walk.frames;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(input.bytes->size()));
}

void EndSeekSession() { Session().reset(); }

}  // namespace qrbbench
