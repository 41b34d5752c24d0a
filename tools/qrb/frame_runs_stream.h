// The whole frames of a file as one stream: runs of bytes at their offsets
// in the file, read one after the other.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kel/host_services.h"
#include "kel/ref.h"

namespace qrbtool {

struct FrameRun {
    std::uint32_t fileOffset = 0;
    std::uint32_t size = 0;
};

// The bytes of the runs together.
std::uint32_t FrameRunsBytes(const std::vector<FrameRun>& runs);

// A new stream of the runs of the file at path, with the bytes of `head` in
// place of its first ones; throws a ToolError when the file cannot be opened.
KelRef<HostStream> OpenFrameRunsStream(const std::string& path, const std::vector<FrameRun>& runs,
                                std::vector<std::uint8_t> head = {});

}  // namespace qrbtool
