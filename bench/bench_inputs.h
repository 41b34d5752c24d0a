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
};

// Takes the --input arguments out of argv; false with a message on a bad one.
bool TakeInputs(int& argc, char** argv, std::vector<BenchInput>& inputs, std::string& error);

}  // namespace qrbbench
