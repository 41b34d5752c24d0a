// The seed inputs of a fuzz target: real MPEG streams as they are, and
// wrapped in QRB files of both header generations, with and without anchors,
// each behind the choice bytes the target reads first. scripts/fuzz starts
// every run from them, and the native build replays them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qrbfuzz {

struct Seed {
    std::string name;
    std::vector<std::uint8_t> bytes;
};

// The seeds of target from the streams (.bit, .mp3, .qrb) in the folders,
// taken in order, each folder's files sorted by name.
std::vector<Seed> MakeSeeds(const std::string& target, const std::vector<std::string>& folders);

}  // namespace qrbfuzz
