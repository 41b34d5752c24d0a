// The frame lists that ffprobe gave for the MPEG fixtures (tests/data/frames):
// one line per frame, its byte offset and its size.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "session_fixture.h"

namespace qrbtest {

struct FrameEntry {
    std::uint32_t offset;
    std::uint32_t size;
};

// The list for a fixture, by its file name.
inline std::vector<FrameEntry> ReadFrames(const std::string& baseName) {
    std::ifstream in(DataPath("frames/" + baseName + ".frames"));
    std::vector<FrameEntry> frames;
    FrameEntry f{};
    while (in >> f.offset >> f.size) frames.push_back(f);
    return frames;
}

}  // namespace qrbtest
