#include "header_reader.h"

#include <cstring>

#include "big_endian.h"
#include "kel/ids.h"
#include "loop_words.h"
#include "qrb_header.h"

namespace {

// One Read per field into its place in the image. Only the result code of a
// read counts; the image starts zeroed so that a stream delivering less than
// it claims leaves zeros, never stale bytes.
KelResult ReadFields(HostStream* stream, std::uint8_t* image, QrbFieldRun fields) {
    for (const QrbHeaderField& field : fields) {
        const KelResult r = stream->Read(image + field.offset, field.width, nullptr);
        if (Failed(r)) return r;
    }
    return kResOk;
}

}  // namespace

KelResult ReadQrbFileHeader(HostStream* stream, QrbFileHeader& header) {
    std::uint8_t image[kQrbHeaderBytes] = {};
    KelResult r = ReadFields(stream, image, QrbCommonFields());
    if (Failed(r)) return r;
    DecodeQrbCommonFields(image, header);

    if (QrbIsOldGeneration(header.version)) {
        if (header.headerLength != kQrbOldHeaderLength) return kResInvalidFile;
        header.anchorCount = 0;
        return kResOk;
    }

    r = ReadFields(stream, image, QrbTagFields());
    if (Failed(r)) return r;
    if (!QrbTagMatches(image)) return kResInvalidFile;
    r = ReadFields(stream, image, QrbGeneration3Fields());
    if (Failed(r)) return r;
    DecodeQrbGeneration3Fields(image, header);
    return kResOk;
}

KelResult ReadQrbAnchorEntry(HostStream* stream, QrbAnchorEntry& entry) {
    std::uint8_t image[kQrbAnchorEntryBytes] = {};
    const KelResult r = ReadFields(stream, image, QrbAnchorFields());
    if (Failed(r)) return r;
    entry = DecodeQrbAnchorEntry(image);
    return kResOk;
}

void FillQrbDescription(const QrbFileHeader& header, std::uint32_t end, SoundFormatRecord& d) {
    std::memset(&d, 0, sizeof d);
    d.dataOffset = QrbDataOffset(header.headerLength);
    d.dataSize = end - d.dataOffset;
    d.reserved = 0;
    d.carriedWord = header.carriedWord;
    d.dataExtent = d.dataSize;
    d.frameTotal = AsUnsigned32(header.frameCount);
    d.frameCount = header.frameCount;
    d.sampleRate = header.sampleRate;
    d.bytesPerSecond = AsUnsigned32(header.bitRate) >> kQrbBitRateShift;  // logical shift
    d.compressionType = kNullGuid;
    d.bitsPerSample = 0;
    d.bytesPerSample = header.bytesPerSample;
    d.channels = header.channels;
    d.bytesPerFrame = d.bytesPerSample * d.channels;  // at most 2^30 in magnitude
    d.sampleType = kAgentClassId;

    d.savedDataSize = d.dataSize;
    d.savedLoopStartMs = QrbLoopMs(header.loopStartMs);
    d.savedLoopEndMs = QrbLoopMs(header.loopEndMs);
    // Loop points in milliseconds, moved proportionally into the data; the
    // milliseconds are taken as signed values.
    SetCompressedLoopWords(d, AsSigned32(d.savedLoopStartMs), AsSigned32(d.savedLoopEndMs));
}
