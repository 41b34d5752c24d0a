// What `qrb info` and `qrb verify` learn of a file: its header and
// description, its anchors, and a walk over its frames. Arbitrary bytes are
// read as a QRB file; every path must end cleanly with everything released.
#include <memory>

#include "hostkit/core/live_objects.h"
#include "hostkit/core/memory_stream.h"
#include "kel/ids.h"
#include "module/bitstream/bit_reader.h"
#include "module/bitstream/mpeg_frame.h"
#include "module/bitstream/mpeg_frame_walk.h"
#include "module/import/header_import.h"
#include "tests/fuzz/support/anchor_collector.h"
#include "tests/fuzz/support/fuzz_input.h"
#include "tests/fuzz/support/fuzz_target.h"
#include "tests/fuzz/support/linked_module.h"
#ifdef QRB_FUZZ_WITH_TOOL
#include "tools/qrb/analysis.h"
#include "tools/qrb/frame_walk_parts.h"
#endif

namespace {

constexpr std::uint32_t kHeaderBytes = 324;
constexpr std::uint32_t kAnchorBytes = 36;

// The frame summary of the data: count and bytes covered. The walk ends.
void Summarize(const std::vector<std::uint8_t>& data) {
    auto* stream = new hostkit::MemoryStream(data);
    {
        CQrbBitReader reader(stream);
        MpegFrameHeader header{};
        std::uint64_t frames = 0;
        std::uint64_t covered = 0;
        WalkMpegFrames(reader, header, [&](const MpegFrameHeader& frame) {
            ++frames;
            covered += static_cast<std::uint64_t>(frame.nextFrameBit - static_cast<std::int32_t>(frame.frameStartBit)) / 8;
            return true;
        });
        qrbfuzz::Check(covered <= data.size() + 8, "frames cover more than the data");
        qrbfuzz::Check(frames <= data.size(), "more frames than bytes");
    }
    stream->Release();
}

#ifdef QRB_FUZZ_WITH_TOOL
// Parts beyond two that the walk in parts is tried with.
constexpr std::size_t kMaxExtraParts = 6;

bool SameSummary(const qrbtool::FrameWalk& a, const qrbtool::FrameWalk& b) {
    return a.dataSize == b.dataSize && a.examinedBytes == b.examinedBytes && a.frames == b.frames && a.firstOffset == b.firstOffset &&
           a.frameBytes == b.frameBytes && a.gaps == b.gaps && a.leadingBytes == b.leadingBytes &&
           a.trailingBytes == b.trailingBytes && a.lastFrameCut == b.lastFrameCut &&
           a.cutFrameOffset == b.cutFrameOffset && a.cutFrameSize == b.cutFrameSize &&
           a.cutFrameHeld == b.cutFrameHeld && a.version == b.version &&
           a.layer == b.layer && a.sampleRate == b.sampleRate && a.channels == b.channels &&
           a.minBitRateKbps == b.minBitRateKbps && a.maxBitRateKbps == b.maxBitRateKbps &&
           a.samplesPerChannel == b.samplesPerChannel && a.durationSeconds == b.durationSeconds &&
           a.averageBitRateKbps == b.averageBitRateKbps;
}

// The tool's own view of the file: header fields, anchors, frame walk and
// the checks of verify, on any bytes.
void Analyse(const std::vector<std::uint8_t>& file) {
    const qrbtool::HeaderView view = qrbtool::ReadHeaderView(file.data(), file.size(), file.size());
    qrbfuzz::Check(view.anchors.size() <= qrbtool::kMaxExaminedAnchors, "more anchors examined than the cap");
    qrbfuzz::Check(view.dataOffset + view.dataSize <= file.size() || view.dataSize == 0, "data past the file");
    const qrbtool::FrameWalk* walked = nullptr;
    qrbtool::FrameWalk walk;
    if (view.complete && view.dataOffset <= file.size()) {
        auto* stream = new hostkit::MemoryStream(
            std::vector<std::uint8_t>(file.begin() + static_cast<std::ptrdiff_t>(view.dataOffset), file.end()));
        walk = qrbtool::WalkFrames(stream, view.dataSize);
        // The walk in parts side by side gives the same, wherever the parts begin.
        const unsigned parts = 2 + static_cast<unsigned>(file.size() % kMaxExtraParts);
        const qrbtool::FrameWalk inParts = qrbtool::WalkFramesInParts(
            [stream]() { return KelRef<HostStream>::Adopt(new hostkit::MemoryStream(stream->shared())); },
            view.dataSize, parts);
        stream->Release();
        qrbfuzz::Check(SameSummary(walk, inParts), "the walk in parts differs from the walk in one pass");
        qrbfuzz::Check(walk.frameBytes <= walk.examinedBytes, "frames cover more than was examined");
        walked = &walk;
    }
    qrbtool::VerifyProblems(view, walked);
}
#endif

}  // namespace

QRB_FUZZ_TARGET(info) {
    qrbfuzz::FuzzInput input(data, size);
    const bool withAnchors = (input.byte() & 1) != 0;
    const std::vector<std::uint8_t> file = input.rest();
    {
        qrbfuzz::LinkedModule module;
        qrbfuzz::Check(module.started(), "the module does not start");
        auto* stream = new hostkit::MemoryStream(file);
        qrbfuzz::AnchorCollector* anchors = withAnchors ? new qrbfuzz::AnchorCollector() : nullptr;
        SoundFormatRecord description{};
        const KelResult r = ReadQrbHeader(module.classObject(kAgentClassId), stream, anchors, &description);
        if (anchors != nullptr) {
            // Anchors come only from the bytes there are, and once begun they are ended.
            const std::uint64_t room = file.size() > kHeaderBytes ? (file.size() - kHeaderBytes) / kAnchorBytes : 0;
            qrbfuzz::Check(anchors->anchors <= room, "more anchors than the file holds");
            qrbfuzz::Check(anchors->begins == anchors->ends, "anchors begun and not ended");
            anchors->Release();
        }
        if (r == kResOk) {
            qrbfuzz::Check(stream->position() == description.dataOffset, "the stream is not at the data");
            qrbfuzz::Check(description.dataSize == static_cast<std::uint32_t>(file.size() - description.dataOffset), "data size is not the rest");
            if (description.dataOffset <= file.size())
                Summarize(std::vector<std::uint8_t>(file.begin() + description.dataOffset, file.end()));
        }
        stream->Release();
        qrbfuzz::Check(module.allReleased(), "objects left after reading a header");
    }
#ifdef QRB_FUZZ_WITH_TOOL
    Analyse(file);
    qrbfuzz::Check(hostkit::LiveObjects::instance().strays() == 0, "objects left after the analysis");
#endif
    return 0;
}
