// qrb_bench_splice IN.qrb OUT.qrb: a copy of a QRB file with blocks of junk
// spliced into its data between frames, a quarter, half and three quarters
// of the way through, for the benchmark of qrb repair. The junk holds no
// byte 0xFF, so no frame sync can begin inside it: what repair must keep is
// exactly the frames of the input. The header stays as it was.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "frame_spans.h"
#include "hostkit/core/memory_stream.h"

namespace {

constexpr std::size_t kLengthFieldBytes = 4;
constexpr std::size_t kJunkBytes = 4096;
constexpr std::size_t kSplices = 3;
constexpr std::uint32_t kJunkSeed = 0x2545F491u;
constexpr std::uint8_t kSyncByte = 0xFF;

std::vector<std::uint8_t> Junk(std::uint32_t& state) {
    std::vector<std::uint8_t> junk(kJunkBytes);
    for (auto& byte : junk) {
        // xorshift32
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<std::uint8_t>(state);
        if (byte == kSyncByte) byte = 0;
    }
    return junk;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: qrb_bench_splice IN.qrb OUT.qrb\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in || file.size() < kLengthFieldBytes) {
        std::fprintf(stderr, "qrb_bench_splice: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::size_t dataStart =
        kLengthFieldBytes + ((std::size_t{file[0]} << 24) | (std::size_t{file[1]} << 16) |
                             (std::size_t{file[2]} << 8) | std::size_t{file[3]});
    if (dataStart > file.size()) {
        std::fprintf(stderr, "qrb_bench_splice: %s: the header runs past the end\n", argv[1]);
        return 1;
    }
    auto* stream = new hostkit::MemoryStream(std::vector<std::uint8_t>(file.begin() + dataStart, file.end()));
    const std::vector<qrbbench::FrameSpan> frames = qrbbench::ListFrames(stream);
    stream->Release();
    if (frames.size() < kSplices + 1) {
        std::fprintf(stderr, "qrb_bench_splice: %s: too few frames to splice between\n", argv[1]);
        return 1;
    }
    std::vector<std::uint8_t> out(file.begin(), file.begin() + dataStart);
    std::uint32_t state = kJunkSeed;
    std::size_t copied = dataStart;
    for (std::size_t k = 1; k <= kSplices; ++k) {
        const std::size_t at = dataStart + frames[frames.size() * k / (kSplices + 1)].startByte;
        out.insert(out.end(), file.begin() + copied, file.begin() + at);
        const std::vector<std::uint8_t> junk = Junk(state);
        out.insert(out.end(), junk.begin(), junk.end());
        copied = at;
    }
    out.insert(out.end(), file.begin() + copied, file.end());
    std::ofstream written(argv[2], std::ios::binary | std::ios::trunc);
    written.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    if (!written.flush()) {
        std::fprintf(stderr, "qrb_bench_splice: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
