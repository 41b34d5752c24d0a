/*
 * Turns --input arguments into file contents held in memory, and builds the sets of copies that
 * keep repeated walks out of the caches. TakeInputs strips its own flags from argv, so later
 * parsers see what is left, and loads each file into a shared buffer. ColdCopies keys its cache on
 * that buffer's address, so copies of one BenchInput share one set.
 */
#include "bench_inputs.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

namespace qrbbench {

namespace {

constexpr char kInputFlag[] = "--input=";

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0) return false;
    in.seekg(0, std::ios::beg);
    bytes.resize(static_cast<std::size_t>(size));
    // A short read sets failbit and so returns false; an empty file passes with no bytes.
    return static_cast<bool>(in.read(reinterpret_cast<char*>(bytes.data()), size));
}

}  // namespace

const std::vector<std::shared_ptr<std::vector<std::uint8_t>>>& ColdCopies(const BenchInput& input) {
    static std::map<const std::vector<std::uint8_t>*, std::vector<std::shared_ptr<std::vector<std::uint8_t>>>> made;
    auto& copies = made[input.bytes.get()];
    if (copies.empty()) {
        copies.push_back(input.bytes);
        // A 5 MiB input ends with 13 entries, since 12 hold just 60 MiB; one of 64 MiB or more
        // stays alone.
        const std::size_t size = input.bytes->size() > 0 ? input.bytes->size() : 1;
        while (copies.size() * size < kColdBytes) copies.push_back(std::make_shared<std::vector<std::uint8_t>>(*input.bytes));
    }
    return copies;
}

bool TakeInputs(int& argc, char** argv, std::vector<BenchInput>& inputs, std::string& error) {
    int kept = 1;
    const std::size_t flagLength = std::strlen(kInputFlag);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kInputFlag, flagLength) != 0) {
            // kept never passes i, so compacting in place overwrites no argument still to be read.
            argv[kept++] = argv[i];
            continue;
        }
        const std::string spec(argv[i] + flagLength);
        // The first '=' splits, so a path may hold more: a=b=c gives label a and path b=c.
        const std::size_t equals = spec.find('=');
        if (equals == std::string::npos || equals == 0 || equals + 1 == spec.size()) {
            error = "expected --input=LABEL=PATH, got " + std::string(argv[i]);
            return false;
        }
        BenchInput input;
        input.label = spec.substr(0, equals);
        input.path = spec.substr(equals + 1);
        input.bytes = std::make_shared<std::vector<std::uint8_t>>();
        if (!ReadWholeFile(input.path, *input.bytes)) {
            error = "cannot read " + input.path;
            return false;
        }
        inputs.push_back(std::move(input));
    }
    argc = kept;
    argv[argc] = nullptr;
    return true;
}

}  // namespace qrbbench
