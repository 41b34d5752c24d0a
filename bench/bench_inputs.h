// The inputs the benchmarks run on, named on the command line as
// --input=LABEL=PATH (an MP3 file, or a QRB file's MPEG frames).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qrbbench {

struct BenchInput {
    std::string label;
    std::string path;
    std::shared_ptr<std::vector<std::uint8_t>> bytes;  // the whole file, read once
    std::int64_t walkFrames = -1;  // the frames the walk should find, from libmpg123's count
};

// Copies of the input's bytes that together hold at least kColdBytes (the
// input itself first), made once: walking them in turn reads from memory,
// not from the processor's caches.
inline constexpr std::size_t kColdBytes = 64u << 20;
const std::vector<std::shared_ptr<std::vector<std::uint8_t>>>& ColdCopies(const BenchInput& input);

// Takes the --input arguments out of argv; false with a message on a bad one.
bool TakeInputs(int& argc, char** argv, std::vector<BenchInput>& inputs, std::string& error);

}  // namespace qrbbench
