// The QRB header, written field by field in the file's order and widths.
#include <cstring>

#include "format/big_endian.h"
#include "format/qrb_layout.h"
#include "kel/ids.h"
#include "qrb_writer.h"

namespace qrb_export {

namespace {

constexpr char kNotice[] = "QRB sound: MPEG audio frames behind a big-endian header and anchor table.";
static_assert(sizeof(kNotice) <= kQrbNoticeBytes - 1, "the notice and its NUL fit in 255 bytes");

KelResult WriteBytes(HostStream* file, const void* data, std::uint32_t size) { return file->Write(data, size, nullptr); }

KelResult Write32(HostStream* file, std::uint32_t value) {
    std::uint8_t bytes[4];
    StoreBe32(bytes, value);
    return WriteBytes(file, bytes, sizeof(bytes));
}

KelResult Write16(HostStream* file, std::uint16_t value) {
    std::uint8_t bytes[2];
    StoreBe16(bytes, value);
    return WriteBytes(file, bytes, sizeof(bytes));
}

// A loop point in milliseconds, 0 (none) stored as -1. Compressed QRB data
// keeps its loop points as milliseconds in the compressor's private words,
// where the reader stores them and the compression info takes them from;
// its public loop words count bytes of the compressed data. Plain samples
// count them in sample frames at the data's own rate.
std::uint32_t LoopField(const SoundFormatRecord& d, std::uint32_t savedMs, std::uint32_t frames) {
    std::uint32_t ms = savedMs;
    if (GuidIsNull(d.compressionType))
        ms = d.sampleRate > 0 ? static_cast<std::uint32_t>(frames * kMsPerSecond /
                                                           static_cast<std::uint64_t>(d.sampleRate))
                              : 0;
    return ms == 0 ? kQrbNoLoopMs : ms;
}

}  // namespace

KelResult WriteQrbHeader(HostStream* file, const SoundFormatRecord& d, std::uint32_t anchorCount) {
    const std::uint32_t leading[] = {
        kQrbHeaderLengthBase + kQrbAnchorEntryBytes * anchorCount,  // headerLength
        kQrbVersionWritten,
        static_cast<std::uint32_t>(d.sampleRate),
        d.bytesPerSecond * 8u,  // bitRate
        d.carriedWord,
        static_cast<std::uint32_t>(d.frameCount),
        LoopField(d, d.savedLoopStartMs, d.loopStartFrames),
        LoopField(d, d.savedLoopEndMs, d.loopEndFrames),
    };
    for (std::uint32_t value : leading) {
        const KelResult r = Write32(file, value);
        if (r != kResOk) return r;
    }
    KelResult r = Write16(file, static_cast<std::uint16_t>(d.bytesPerSample));
    if (r == kResOk) r = Write16(file, static_cast<std::uint16_t>(d.channels));
    if (r == kResOk) r = WriteBytes(file, kQrbTag, sizeof(kQrbTag));
    // The decoder class ID in big-endian field order.
    if (r == kResOk) r = Write32(file, kDecoderClassId.data1);
    if (r == kResOk) r = Write16(file, kDecoderClassId.data2);
    if (r == kResOk) r = Write16(file, kDecoderClassId.data3);
    if (r == kResOk) r = WriteBytes(file, kDecoderClassId.data4, sizeof(kDecoderClassId.data4));
    for (std::uint32_t i = 0; i < kQrbReservedBytes / kQrbWord32Bytes && r == kResOk; ++i) r = Write32(file, 0);
    if (r == kResOk) {
        char notice[kQrbNoticeBytes] = {};
        std::memcpy(notice, kNotice, sizeof(kNotice));
        r = WriteBytes(file, notice, sizeof(notice));
    }
    if (r == kResOk) r = Write32(file, anchorCount);
    return r;
}

}  // namespace qrb_export
