// Reads a QRB header field by field, fills the host's sound description,
// delivers the anchors as dictionaries and leaves the stream at the data.
#include "header_reader.h"

#include <cstring>

#include "component/host_access.h"
#include "kel/ids.h"
#include "anchor_keys.h"
#include "big_endian.h"
#include "qrb_layout.h"
#include "sound_arithmetic.h"

namespace {

// One Read of the stream: where the bytes go in the raw header and how many.
struct QrbFieldRead {
    std::uint32_t offset;
    std::uint32_t width;
};

// The fields both generations share, in file order.
static const QrbFieldRead kCommonFieldReads[] = {
    {kQrbHeaderLengthOffset, kQrbWord32Bytes}, {kQrbVersionOffset, kQrbWord32Bytes},
    {kQrbSampleRateOffset, kQrbWord32Bytes},   {kQrbBitRateOffset, kQrbWord32Bytes},
    {kQrbCarriedWordOffset, kQrbWord32Bytes},  {kQrbFrameCountOffset, kQrbWord32Bytes},
    {kQrbLoopStartMsOffset, kQrbWord32Bytes},  {kQrbLoopEndMsOffset, kQrbWord32Bytes},
    {kQrbBytesPerSampleOffset, kQrbWord16Bytes}, {kQrbChannelsOffset, kQrbWord16Bytes},
};

static const QrbFieldRead kTagRead = {kQrbTagOffset, kQrbTagBytes};

// Generation 3 after the tag: the codec class ID in its stored field order,
// the reserved bytes as byte, byte, 16-bit, 32-bit, the notice and the count.
static const QrbFieldRead kGeneration3FieldReads[] = {
    {kQrbCodecClassIdOffset, kQrbWord32Bytes},
    {kQrbCodecData2Offset, kQrbWord16Bytes},
    {kQrbCodecData3Offset, kQrbWord16Bytes},
    {kQrbCodecTailOffset, kQrbGuidTailBytes},
    {kQrbReservedByte0Offset, kQrbByteBytes},
    {kQrbReservedByte1Offset, kQrbByteBytes},
    {kQrbReservedWord16Offset, kQrbWord16Bytes},
    {kQrbReservedWord32Offset, kQrbWord32Bytes},
    {kQrbNoticeOffset, kQrbNoticeBytes},
    {kQrbAnchorCountOffset, kQrbWord32Bytes},
};

static const QrbFieldRead kAnchorFieldReads[] = {
    {kQrbAnchorTimeMsOffset, kQrbWord32Bytes},
    {kQrbAnchorLabelOffset, kQrbAnchorLabelBytes},
};

// Only the result code of a read counts; the buffers start zeroed so that a
// stream delivering less than it claims leaves zeros, never stale bytes.
template <std::size_t N>
KelResult ReadFields(HostStream* stream, std::uint8_t* raw, const QrbFieldRead (&reads)[N]) {
    for (const QrbFieldRead& read : reads) {
        const KelResult r = stream->Read(raw + read.offset, read.width, nullptr);
        if (Failed(r)) return r;
    }
    return kResOk;
}

// Reads the header into a raw image and decodes it. kResInvalidFile for an
// old generation whose length is not 36, or a generation-3 tag other than "ZOTH".
KelResult ReadHeaderFields(HostStream* stream, QrbFileHeader& header) {
    std::uint8_t raw[kQrbHeaderBytes] = {};
    KelResult r = ReadFields(stream, raw, kCommonFieldReads);
    if (Failed(r)) return r;

    header.headerLength = LoadBe32(raw + kQrbHeaderLengthOffset);
    header.version = LoadBe32(raw + kQrbVersionOffset);
    header.sampleRate = AsSigned32(LoadBe32(raw + kQrbSampleRateOffset));
    header.bitRate = AsSigned32(LoadBe32(raw + kQrbBitRateOffset));
    header.carriedWord = LoadBe32(raw + kQrbCarriedWordOffset);
    header.frameCount = AsSigned32(LoadBe32(raw + kQrbFrameCountOffset));
    header.loopStartMs = LoadBe32(raw + kQrbLoopStartMsOffset);
    header.loopEndMs = LoadBe32(raw + kQrbLoopEndMsOffset);
    header.bytesPerSample = AsSigned16(LoadBe16(raw + kQrbBytesPerSampleOffset));
    header.channels = AsSigned16(LoadBe16(raw + kQrbChannelsOffset));

    if (QrbIsOldGeneration(header.version)) {
        if (header.headerLength != kQrbOldHeaderLength) return kResInvalidFile;
        header.anchorCount = 0;
        return kResOk;
    }

    r = stream->Read(raw + kTagRead.offset, kTagRead.width, nullptr);
    if (Failed(r)) return r;
    if (std::memcmp(raw + kQrbTagOffset, kQrbTag, kQrbTagBytes) != 0) return kResInvalidFile;
    std::memcpy(header.tag, raw + kQrbTagOffset, kQrbTagBytes);

    r = ReadFields(stream, raw, kGeneration3FieldReads);
    if (Failed(r)) return r;
    header.codecClassId = LoadBeGuid(raw + kQrbCodecClassIdOffset);
    header.reserved0 = raw[kQrbReservedByte0Offset];
    header.reserved1 = raw[kQrbReservedByte1Offset];
    header.reserved2 = LoadBe16(raw + kQrbReservedWord16Offset);
    header.reserved4 = LoadBe32(raw + kQrbReservedWord32Offset);
    std::memcpy(header.notice, raw + kQrbNoticeOffset, kQrbNoticeBytes);
    header.anchorCount = LoadBe32(raw + kQrbAnchorCountOffset);
    return kResOk;
}

// A stored loop time of -1 means none, that is 0; every other value stays.
std::uint32_t LoopMsFromFile(std::uint32_t stored) { return stored == kQrbNoLoopMs ? 0 : stored; }

// The whole description from the header and the stream's end; words the
// header does not give, the rest of the private area among them, are zero.
void FillDescription(const QrbFileHeader& header, std::uint32_t end, SoundFormatRecord& d) {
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
    const std::uint32_t loopStart = LoopMsFromFile(header.loopStartMs);
    const std::uint32_t loopEnd = LoopMsFromFile(header.loopEndMs);
    d.savedLoopStartMs = loopStart;
    d.savedLoopEndMs = loopEnd;

    // Loop points in milliseconds, moved proportionally into the data; the
    // operands are the signed 32-bit values.
    const double dataSize = AsSigned32(d.dataSize);
    const double sampleRate = d.sampleRate;
    const double frameCount = d.frameCount;
    const double bytesPerFrame = d.bytesPerFrame;
    const double startMs = AsSigned32(loopStart);
    const double endMs = AsSigned32(loopEnd);
    const LoopWords start =
        LoopWordsFromScaled(ScaleLoopIntoData(startMs, dataSize, sampleRate, frameCount), bytesPerFrame);
    const LoopWords stop = LoopWordsFromScaled(ScaleLoopIntoData(endMs, dataSize, sampleRate, frameCount), bytesPerFrame);
    d.loopStartBytes = start.bytes;
    d.loopStartFrames = start.frames;
    d.loopEndBytes = stop.bytes;
    d.loopEndFrames = stop.frames;
}

// Reads one anchor entry and hands it over as a new dictionary, released
// right after delivery. The holder belongs to the caller, so a dictionary
// left by a failure is released in the caller's order.
KelResult DeliverAnchor(HostStream* stream, SoundServices* services, IKelReceptorAnchor* anchors,
                        std::int32_t sampleRate, KelRef<HostDict>& dict) {
    std::uint8_t raw[kQrbAnchorEntryBytes] = {};
    KelResult r = ReadFields(stream, raw, kAnchorFieldReads);
    if (Failed(r)) return r;
    const std::uint32_t timeMs = LoadBe32(raw + kQrbAnchorTimeMsOffset);
    const std::uint32_t frame = FrameFromMs(static_cast<double>(sampleRate), static_cast<double>(timeMs));
    // Up to the first NUL or all 32 bytes.
    char label[kQrbAnchorLabelBytes + 1] = {};
    std::memcpy(label, raw + kQrbAnchorLabelOffset, kQrbAnchorLabelBytes);

    r = services->NewDictionary(dict.put());
    if (Failed(r)) return r;
    r = dict->Put(kDictTypeInt32, &frame, kDictInt32Size, kAnchorFrameStartKey);
    if (Failed(r)) return r;
    r = dict->Put(kDictTypeText, label, kDictTextPutToNul, kAnchorLabelKey);
    if (Failed(r)) return r;
    r = anchors->PutAnchor(dict.get());
    if (Failed(r)) return r;
    dict.reset();
    return kResOk;
}

// BeginAnchors, every entry in file order, then EndAnchors (owed once
// BeginAnchors succeeded; its result is ignored). Entries are read one at a
// time, so a count larger than the file ends at the stream's failure.
KelResult DeliverAnchors(HostStream* stream, SoundServices* services, IKelReceptorAnchor* anchors,
                         std::uint32_t count, std::int32_t sampleRate, KelRef<HostDict>& dict) {
    std::uint32_t beginWord = 0;
    KelResult r = anchors->BeginAnchors(&beginWord, &beginWord);
    if (Failed(r)) return r;
    for (std::uint32_t i = 0; i < count; ++i) {
        r = DeliverAnchor(stream, services, anchors, sampleRate, dict);
        if (Failed(r)) break;
    }
    anchors->EndAnchors();
    return r;
}

}  // namespace

KelResult ReadQrbHeader(IKelUnknown* classObject, HostStream* stream, IKelReceptorAnchor* anchors,
                        SoundFormatRecord* description) {
    if (classObject == nullptr || stream == nullptr || description == nullptr) return kResBadParameter;
    // Declared in the reverse of their release order: the sound services go
    // first, then a dictionary not yet released, the stream last.
    auto streamRef = KelRef<HostStream>::Share(stream);
    KelRef<HostDict> dict;
    KelRef<SoundServices> services;

    // Header and end into locals: the description stays untouched until both succeed.
    QrbFileHeader header{};
    KelResult r = ReadHeaderFields(stream, header);
    if (Failed(r)) return r;
    std::uint32_t end = 0;
    r = stream->GetEnd(&end);
    if (Failed(r)) return r;

    FillDescription(header, end, *description);

    r = NewSoundServices(classObject, services);
    if (Failed(r)) return r;
    r = services->PrepareDescription(kPrepareArg1, kPrepareArg2, description, &description->compressionType);
    if (Failed(r)) return r;

    if (header.anchorCount > 0 && anchors != nullptr) {
        r = DeliverAnchors(stream, services.get(), anchors, header.anchorCount, header.sampleRate, dict);
        if (Failed(r)) return r;
    }
    return stream->SetPosition(description->dataOffset);
}
