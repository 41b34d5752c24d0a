// A seek to the last second of the data through the module's decompressor,
// with the host kit's decoder component behind it.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_inputs.h"
#include "frame_spans.h"
#include "hostkit/core/memory_stream.h"
#include "kel/module_interfaces.h"
#include "kel/ref.h"

namespace qrbbench {

// The module's decompressor begun on streams of the same data, seeking any
// of them to the start of the data's last second, and checking that each
// seek lands on the frame and offset that the one-pass walk gives for it.
class LastSecondSeeker {
public:
    LastSecondSeeker() = default;
    ~LastSecondSeeker();
    LastSecondSeeker(const LastSecondSeeker&) = delete;
    LastSecondSeeker& operator=(const LastSecondSeeker&) = delete;

    // False, with the reason, when the module, its decompressor or the
    // beginning fails.
    bool begin(const std::vector<hostkit::MemoryStream*>& streams, std::string& error);
    // False, with the reason, when the seek fails or lands elsewhere.
    bool seek(hostkit::MemoryStream* stream, std::string& error);
    std::uint32_t frames() const { return frames_; }

private:
    KelRef<IKelSoundDecompress> decompressor_;
    HostStream* begun_ = nullptr;
    std::uint32_t offset_ = 0;
    std::uint32_t frames_ = 0;
    FramePlace expected_;
};

void SeekLastSecond(benchmark::State& state, const BenchInput& input);
// Unloads the module the seeks loaded.
void EndSeekSession();

}  // namespace qrbbench
