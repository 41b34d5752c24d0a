// What info and verify find in a QRB file, apart from how they print it: a
// view of the raw header and anchor table, a walk over the MPEG frames of the
// data with the module's bit reader and frame locator, and the checks of
// verify. Nothing here prints or throws, so other drivers can call it on any
// bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/host_services.h"
#include "host/kel_guid.h"

namespace qrbtool {

// The host's streams address files with 32-bit positions.
inline constexpr std::uint64_t kMaxAddressableFileBytes = 0xFFFFFFFFull;
// The bit reader addresses the first 2^31 bits of its stream: 256 MiB.
inline constexpr std::uint32_t kBitReaderReachBytes = 0x10000000u;
// The anchor table is examined up to this many entries.
inline constexpr std::uint32_t kMaxExaminedAnchors = 65536;

struct AnchorView {
    std::uint32_t timeMs = 0;
    std::string label;
};

// The header as stored, field by field.
struct HeaderView {
    std::uint64_t fileSize = 0;
    // False when the file ends inside the header; `cutAt` is then the first
    // field that is missing.
    bool complete = false;
    std::string cutAt;
    bool oldGeneration = false;
    bool tagMatches = false;

    std::uint32_t headerLength = 0;
    std::uint32_t version = 0;
    std::int32_t sampleRate = 0;
    std::int32_t bitRate = 0;
    std::uint32_t carriedWord = 0;
    std::int32_t frameCount = 0;
    std::uint32_t loopStartMs = 0;  // as stored (0xFFFFFFFF: none)
    std::uint32_t loopEndMs = 0;
    std::int16_t bytesPerSample = 0;
    std::int16_t channels = 0;
    std::uint8_t tag[4] = {0, 0, 0, 0};
    KelGuid codecClassId{};
    std::string notice;
    std::uint32_t anchorCount = 0;
    // The entries present in the file (at most kMaxExaminedAnchors).
    std::vector<AnchorView> anchors;
    // Entries the file ends before.
    std::uint64_t missingAnchors = 0;

    // Where the data starts in the file and how many bytes it has (0 when
    // it would start past the end).
    std::uint64_t dataOffset = 0;
    std::uint64_t dataSize = 0;
};

// Bytes of the file's start that ReadHeaderView needs at most.
std::size_t HeaderProbeBytes();

// Reads the header from the first `size` bytes of a file of fileSize bytes.
HeaderView ReadHeaderView(const std::uint8_t* bytes, std::size_t size, std::uint64_t fileSize);

// A loop time after the -1 rule: none reads as 0.
std::uint32_t LoopMs(std::uint32_t stored);

struct FrameInfo {
    std::uint32_t offset = 0;  // in the data
    std::uint32_t size = 0;
};

struct FrameWalk {
    std::uint64_t dataSize = 0;
    // Bytes the walk looked at: the data, or the bit reader's reach.
    std::uint64_t examinedBytes = 0;
    bool beyondReach = false;

    std::uint64_t frames = 0;
    std::uint32_t firstOffset = 0;
    std::uint64_t frameBytes = 0;      // bytes inside whole frames
    std::uint64_t gaps = 0;            // runs of bytes between frames
    std::uint64_t leadingBytes = 0;    // before the first frame
    std::uint64_t trailingBytes = 0;   // after the last whole frame
    bool lastFrameCut = false;
    std::uint32_t cutFrameOffset = 0;
    std::uint32_t cutFrameSize = 0;    // its size as its header states it
    std::uint32_t cutFrameHeld = 0;    // what the data holds of it

    // Of the whole frames.
    std::string version;               // "MPEG-1", "MPEG-2", "MPEG-2.5" or "mixed"
    std::int32_t layer = 0;            // 1 to 3, 0 when mixed
    std::int32_t sampleRate = 0;       // Hz, 0 when mixed
    std::int32_t channels = 0;         // 1 or 2, 0 when mixed
    std::int32_t minBitRateKbps = 0;
    std::int32_t maxBitRateKbps = 0;
    std::uint64_t samplesPerChannel = 0;
    double durationSeconds = 0.0;
    double averageBitRateKbps = 0.0;

    // Bytes of the examined data that are in no whole frame.
    std::uint64_t junkBytes() const { return examinedBytes - frameBytes; }
};

using FrameCallback = std::function<void(const FrameInfo&)>;

// Walks the frames of dataStream (the data alone, dataSize bytes, from
// position 0); each whole frame goes to `each` when given.
FrameWalk WalkFrames(HostStream* dataStream, std::uint64_t dataSize, const FrameCallback& each = {});

// Text of the file made fit for one line: bytes outside printable ASCII
// become \xNN.
std::string Printable(const std::string& text);

// Everything verify finds wrong; empty when the file is clean.
std::vector<std::string> VerifyProblems(const HeaderView& header, const FrameWalk* walk);

}  // namespace qrbtool
