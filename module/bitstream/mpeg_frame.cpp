#include "mpeg_frame.h"

namespace {

constexpr std::int32_t kVersions = 3;
constexpr std::int32_t kLayers = 3;
constexpr std::int32_t kRateIndexes = 4;
constexpr std::int32_t kBitrateIndexes = 15;
constexpr std::uint32_t kBitrateIndexNone = 15;
constexpr std::int32_t kReservedLayer = 4;
constexpr std::int32_t kHeaderFieldBits = kMpegHeaderBits - kMpegSyncBits;

// Sampling rates in kHz by [mpegVersion][sampleRateIndex]; index 3 is reserved.
static const double kSampleRatesKhz[kVersions][kRateIndexes] = {
    {22.05, 24.0, 16.0, 0.0},   // MPEG-2
    {44.1, 48.0, 32.0, 0.0},    // MPEG-1
    {11.025, 12.0, 8.0, 0.0},   // MPEG-2.5
};

// Bit rates in kbit/s by [mpegVersion][layer - 1][bitrateIndex]; index 0 is
// free format. MPEG-2 and MPEG-2.5 share the lower-sampling-frequency rows.
static constexpr std::int32_t kBitratesKbps[kVersions][kLayers][kBitrateIndexes] = {
    {
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
    },
    {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
    },
    {
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
    },
};

// Samples per channel in one frame by [mpegVersion][layer - 1].
static constexpr std::uint32_t kSamplesPerFrame[kVersions][kLayers] = {
    {384, 1152, 576},
    {384, 1152, 1152},
    {384, 1152, 576},
};

// Slot size in bits by layer (index 0 unused, 4 reserved).
static constexpr std::int32_t kSlotBits[kReservedLayer + 1] = {0, 32, 8, 8, 0};

// Sampling rates in Hz, as kSampleRatesKhz.
static constexpr std::int64_t kSampleRatesHz[kVersions][kRateIndexes] = {
    {22050, 24000, 16000, 0},
    {44100, 48000, 32000, 0},
    {11025, 12000, 8000, 0},
};
constexpr std::int64_t kBitsPerKilobit = 1000;

// Frame lengths in slots without padding by [mpegVersion][layer - 1]
// [bitrateIndex][sampleRateIndex]: floor(samplesPerFrame × bit rate /
// (slotBits × rate)) in whole numbers, which the double formula of
// MpegFrameSlots equals for every entry. The walk looks the length up
// rather than dividing twice per frame.
struct FrameSlotTable {
    std::int32_t slots[kVersions][kLayers][kBitrateIndexes][kRateIndexes];
};

constexpr FrameSlotTable MakeFrameSlotTable() {
    FrameSlotTable table{};
    for (std::int32_t v = 0; v < kVersions; ++v)
        for (std::int32_t l = 0; l < kLayers; ++l)
            for (std::int32_t b = 0; b < kBitrateIndexes; ++b)
                for (std::int32_t r = 0; r < kRateIndexes; ++r) {
                    const std::int64_t rate = kSampleRatesHz[v][r];
                    const std::int64_t bits = static_cast<std::int64_t>(kSamplesPerFrame[v][l]) *
                                              kBitratesKbps[v][l][b] * kBitsPerKilobit;
                    table.slots[v][l][b][r] =
                        rate == 0 ? 0 : static_cast<std::int32_t>(bits / (kSlotBits[l + 1] * rate));
                }
    return table;
}

static constexpr FrameSlotTable kFrameSlots = MakeFrameSlotTable();

// The 21 header bits after the sync word, in stream order. They come in one
// read: the same bits, and the reader ends where the field-by-field reads
// would leave it (at the end of the data the header is rejected either way).
void ReadHeaderFields(CQrbBitReader& reader, MpegFrameHeader& h) {
    const std::uint32_t bits = reader.ReadBits(kHeaderFieldBits);
    std::int32_t unread = kHeaderFieldBits;
    // The next width bits of the header, from the most significant end.
    const auto field = [&](std::int32_t width) {
        unread -= width;
        return (bits >> unread) & ((1u << width) - 1u);
    };
    h.versionHighBit = static_cast<std::int32_t>(field(1));
    h.mpegVersion = static_cast<std::int32_t>(field(1));
    h.layer = kReservedLayer - static_cast<std::int32_t>(field(2));
    h.hasCrc = field(1) == 0 ? 1 : 0;
    h.bitrateIndex = field(4);
    h.sampleRateIndex = field(2);
    h.paddingBit = static_cast<std::int32_t>(field(1));
    h.privateBit = static_cast<std::int32_t>(field(1));
    h.channelMode = field(2);
    h.modeExtension = field(2);
    h.copyrightBit = static_cast<std::int32_t>(field(1));
    h.originalBit = static_cast<std::int32_t>(field(1));
    h.emphasis = static_cast<std::int32_t>(field(2));
    // Both version bits 0 is MPEG-2.5; the reserved combination 0,1 keeps
    // the MPEG-1 tables.
    if (h.mpegVersion == 0 && h.versionHighBit == 0) h.mpegVersion = kMpegVersion25;
}

// Looks up the derived values; false when the header has reserved values.
bool DeriveValues(MpegFrameHeader& h) {
    h.sampleRateKhz = kSampleRatesKhz[h.mpegVersion][h.sampleRateIndex];
    if (static_cast<std::int32_t>(h.sampleRateKhz) == 0) return false;
    if (MpegSlotBits(h.layer) == 0) return false;
    if (h.bitrateIndex == kBitrateIndexNone) return false;
    h.bitrateKbps = kBitratesKbps[h.mpegVersion][h.layer - 1][h.bitrateIndex];
    h.samplesPerFrame = kSamplesPerFrame[h.mpegVersion][h.layer - 1];
    return true;
}

}  // namespace

std::int32_t MpegSlotBits(std::int32_t layer) {
    if (layer < 0 || layer > kReservedLayer) return 0;
    return kSlotBits[layer];
}

std::int64_t MpegFrameSlots(const MpegFrameHeader& h) {
    const double slotBits = MpegSlotBits(h.layer);
    if (slotBits == 0.0 || h.sampleRateKhz == 0.0) return 0;
    // Each step rounded to double on its own, as x87 code might not do within an expression.
    volatile double perSlot = static_cast<double>(h.bitrateKbps) / slotBits;
    volatile double duration = static_cast<double>(h.samplesPerFrame) / h.sampleRateKhz;
    volatile double slots = perSlot * duration;
    return static_cast<std::int64_t>(slots);
}

KelResult LocateFrame(CQrbBitReader& reader, MpegFrameHeader& header) {
    const std::int32_t entry = reader.bitPosition();
    bool found = reader.FindSync(kMpegSyncPattern, kMpegSyncBits);
    while (found) {
        header.frameStartBit = static_cast<std::uint32_t>(reader.bitPosition() - kMpegSyncBits);
        ReadHeaderFields(reader, header);
        const std::int32_t afterHeader = reader.bitPosition();
        if (!reader.endOfData() && DeriveValues(header)) {
            const std::int64_t slots = kFrameSlots.slots[header.mpegVersion][header.layer - 1]
                                                        [header.bitrateIndex][header.sampleRateIndex];
            if (slots != 0) {
                const std::int64_t next = static_cast<std::int64_t>(header.frameStartBit) +
                                          (slots + header.paddingBit) * MpegSlotBits(header.layer);
                // A successor that a signed 32-bit bit position cannot reach is past the data.
                if (next > CQrbBitReader::kMaxBitPosition) break;
                header.nextFrameBit = static_cast<std::int32_t>(next);
                if (!reader.SeekBit(header.nextFrameBit)) break;
                if (reader.CheckSync(kMpegSyncPattern, kMpegSyncBits)) {
                    if (reader.SeekBit(afterHeader)) return kResOk;
                    break;
                }
            }
        }
        // Rejected or not confirmed: search on from where the reader stands.
        found = reader.FindSync(kMpegSyncPattern, kMpegSyncBits);
    }
    reader.SeekBit(entry);
    return kResEndOfData;
}
