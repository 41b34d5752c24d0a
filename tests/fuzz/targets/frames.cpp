// The frame walk and the seek over arbitrary bytes taken as QRB data: the
// bit reader and the frame locator walk to the end, and the decompressor
// seeks to offsets taken from the input. Every walk must end, move forward
// and release everything.
#include "hostkit/core/memory_stream.h"
#include "kel/ids.h"
#include "kel/module_interfaces.h"
#include "module/bitstream/bit_reader.h"
#include "module/bitstream/mpeg_frame.h"
#include "module/bitstream/mpeg_frame_walk.h"
#include "tests/fuzz/support/fuzz_input.h"
#include "tests/fuzz/support/fuzz_target.h"
#include "tests/fuzz/support/linked_module.h"

namespace {

constexpr int kSeeks = 2;

// Walks every frame; the frames found lie in the data, in order.
void Walk(HostStream* stream, std::size_t size) {
    CQrbBitReader reader(stream);
    MpegFrameHeader header{};
    std::int64_t last = -1;
    const std::uint64_t bits = static_cast<std::uint64_t>(size) * 8;
    WalkMpegFrames(reader, header, [&](const MpegFrameHeader& frame) {
        qrbfuzz::Check(static_cast<std::int64_t>(frame.frameStartBit) > last, "the walk went back");
        qrbfuzz::Check(frame.frameStartBit < bits, "a frame past the data");
        qrbfuzz::Check(frame.nextFrameBit > static_cast<std::int32_t>(frame.frameStartBit), "an empty frame");
        last = frame.frameStartBit;
        return true;
    });
}

}  // namespace

QRB_FUZZ_TARGET(frames) {
    qrbfuzz::FuzzInput input(data, size);
    std::uint32_t offsets[kSeeks];
    for (std::uint32_t& offset : offsets) offset = input.word();
    const std::vector<std::uint8_t> bytes = input.rest();
    {
        auto* stream = new hostkit::MemoryStream(bytes);
        Walk(stream, bytes.size());
        stream->Release();
    }
    {
        qrbfuzz::LinkedModule module(qrbfuzz::CodecsIfBuilt());
        qrbfuzz::Check(module.started(), "the module does not start");
        KelRef<IKelSoundDecompress> d;
        if (module.get(kDecompressorClassId, d) == kResOk) {
            auto* stream = new hostkit::MemoryStream(bytes);
            if (d->BeginDecompress(nullptr, stream, nullptr, nullptr) == kResOk) {
                for (std::uint32_t offset : offsets) {
                    std::uint32_t inFrame = 0xFFFFFFFFu;
                    const KelResult r = d->SeekDecompress(offset, stream, nullptr, &inFrame);
                    if (r == kResOk) qrbfuzz::Check(inFrame <= offset, "offset in frame beyond the offset");
                    if (r == kResOk) qrbfuzz::Check(stream->position() < bytes.size(), "seek past the data");
                }
                d->EndDecompress(stream, nullptr);
            }
            stream->Release();
            d.reset();
        }
        qrbfuzz::Check(module.allReleased(), "objects left after seeking");
    }
    return 0;
}
