#include "mpeg_frame.h"

namespace {

constexpr std::int32_t kLayers = 3;
constexpr std::int32_t kBitrateIndexes = 15;
constexpr std::uint32_t kBitrateIndexNone = 15;
constexpr std::int32_t kReservedLayer = 4;
constexpr std::int32_t kHeaderFieldBits = kMpegHeaderBits - kMpegSyncBits;
constexpr double kHzPerKhz = 1000.0;
constexpr std::uint32_t kBitsPerKilobit = 1000;

// Sampling rates in Hz by [mpegVersion][sampleRateIndex]; index 3 is reserved.
static constexpr std::uint16_t kSampleRatesHz[kMpegVersions][kMpegSampleRateIndexes] = {
    {22050, 24000, 16000, 0},  // MPEG-2
    {44100, 48000, 32000, 0},  // MPEG-1
    {11025, 12000, 8000, 0},   // MPEG-2.5
};

// Bit rates in kbit/s by bitrateIndex; index 0 is free format. MPEG-2 and
// MPEG-2.5 share the lower-sampling-frequency rows, Layers II and III one row.
static constexpr std::uint16_t kMpeg1Layer1Kbps[kBitrateIndexes] = {0,   32,  64,  96,  128, 160, 192, 224,
                                                                 256, 288, 320, 352, 384, 416, 448};
static constexpr std::uint16_t kMpeg1Layer2Kbps[kBitrateIndexes] = {0,   32,  48,  56,  64,  80,  96, 112,
                                                                 128, 160, 192, 224, 256, 320, 384};
static constexpr std::uint16_t kMpeg1Layer3Kbps[kBitrateIndexes] = {0,  32,  40,  48,  56,  64,  80, 96,
                                                                 112, 128, 160, 192, 224, 256, 320};
static constexpr std::uint16_t kLowRateLayer1Kbps[kBitrateIndexes] = {0,   32,  48,  56,  64,  80,  96, 112,
                                                                   128, 144, 160, 176, 192, 224, 256};
static constexpr std::uint16_t kLowRateLayer23Kbps[kBitrateIndexes] = {0,  8,  16, 24,  32,  40,  48, 56,
                                                                    64, 80, 96, 112, 128, 144, 160};

// The bit-rate row by [mpegVersion][layer - 1].
static constexpr const std::uint16_t* kBitrateRows[kMpegVersions][kLayers] = {
    {kLowRateLayer1Kbps, kLowRateLayer23Kbps, kLowRateLayer23Kbps},
    {kMpeg1Layer1Kbps, kMpeg1Layer2Kbps, kMpeg1Layer3Kbps},
    {kLowRateLayer1Kbps, kLowRateLayer23Kbps, kLowRateLayer23Kbps},
};

// Samples per channel in one frame by [mpegVersion][layer - 1].
static constexpr std::uint16_t kSamplesPerFrame[kMpegVersions][kLayers] = {
    {384, 1152, 576},
    {384, 1152, 1152},
    {384, 1152, 576},
};

// Slot size in bits by layer (index 0 unused, 4 reserved).
static constexpr std::uint8_t kSlotBits[kReservedLayer + 1] = {0, 32, 8, 8, 0};

// Worked out from the tables above at compile time, so that the walk divides
// nowhere: the rates in kHz that the header record carries, and each frame's
// length in slots without padding by [mpegVersion][layer - 1][bitrateIndex]
// [sampleRateIndex], 0 for free format and reserved rates. The length is the
// floor of samples × bit rate / (slot bits × rate), which the double-precision
// (bit rate / slot bits) × (samples / rate in kHz) equals for every entry of
// the tables; the largest product, 1152 × 448000, fits 32 bits.
struct DerivedTables {
    double rateKhz[kMpegVersions][kMpegSampleRateIndexes];
    std::uint32_t slots[kMpegVersions][kLayers][kBitrateIndexes][kMpegSampleRateIndexes];
};

constexpr DerivedTables DeriveTables() {
    DerivedTables t{};
    for (std::int32_t v = 0; v < kMpegVersions; ++v)
        for (std::int32_t r = 0; r < kMpegSampleRateIndexes; ++r) {
            const std::uint32_t rateHz = kSampleRatesHz[v][r];
            t.rateKhz[v][r] = rateHz / kHzPerKhz;
            for (std::int32_t l = 0; l < kLayers; ++l)
                for (std::int32_t b = 0; b < kBitrateIndexes; ++b) {
                    const std::uint32_t bits = std::uint32_t{kSamplesPerFrame[v][l]} * kBitrateRows[v][l][b] *
                                               kBitsPerKilobit;
                    t.slots[v][l][b][r] = rateHz == 0 ? 0 : bits / (kSlotBits[l + 1] * rateHz);
                }
        }
    return t;
}

static constexpr DerivedTables kDerived = DeriveTables();

// A field of the four header bytes, read as one big-endian word laid out
// SSSSSSSS SSSVVLLC BBBBRRPX MMEEYOGG (sync, version, layer, protection,
// bit-rate index, sampling-rate index, padding, private, channel mode, mode
// extension, copyright, original, emphasis), by its lowest bit and width.
std::uint32_t Field(std::uint32_t word, std::int32_t lowBit, std::int32_t width) {
    return (word >> lowBit) & ((1u << width) - 1u);
}

// The 21 header bits after the sync word come in one read: the reader ends
// where field-by-field reads would leave it (at the end of the data the
// header is rejected either way).
void ReadHeaderFields(CQrbBitReader& reader, MpegFrameHeader& h) {
    const std::uint32_t word = (kMpegSyncPattern << kHeaderFieldBits) | reader.ReadBits(kHeaderFieldBits);
    h.versionHighBit = static_cast<std::int32_t>(Field(word, 20, 1));
    h.mpegVersion = static_cast<std::int32_t>(Field(word, 19, 1));
    h.layer = kReservedLayer - static_cast<std::int32_t>(Field(word, 17, 2));
    h.hasCrc = Field(word, 16, 1) == 0 ? 1 : 0;
    h.bitrateIndex = Field(word, 12, 4);
    h.sampleRateIndex = Field(word, 10, 2);
    h.paddingBit = static_cast<std::int32_t>(Field(word, 9, 1));
    h.privateBit = static_cast<std::int32_t>(Field(word, 8, 1));
    h.channelMode = Field(word, 6, 2);
    h.modeExtension = Field(word, 4, 2);
    h.copyrightBit = static_cast<std::int32_t>(Field(word, 3, 1));
    h.originalBit = static_cast<std::int32_t>(Field(word, 2, 1));
    h.emphasis = static_cast<std::int32_t>(Field(word, 0, 2));
    // Both version bits 0 is MPEG-2.5; the reserved combination 0,1 keeps
    // the MPEG-1 tables.
    if (h.mpegVersion == 0 && h.versionHighBit == 0) h.mpegVersion = kMpegVersion25;
}

// Looks up the derived values; false when the header has reserved values.
bool DeriveValues(MpegFrameHeader& h) {
    if (MpegSampleRateHz(h) == 0) return false;
    if (kSlotBits[h.layer] == 0) return false;
    if (h.bitrateIndex == kBitrateIndexNone) return false;
    h.sampleRateKhz = kDerived.rateKhz[h.mpegVersion][h.sampleRateIndex];
    h.bitrateKbps = kBitrateRows[h.mpegVersion][h.layer - 1][h.bitrateIndex];
    h.samplesPerFrame = kSamplesPerFrame[h.mpegVersion][h.layer - 1];
    return true;
}

}  // namespace

std::uint32_t MpegSampleRateHz(const MpegFrameHeader& h) {
    return kSampleRatesHz[h.mpegVersion][h.sampleRateIndex];
}

KelResult LocateFrame(CQrbBitReader& reader, MpegFrameHeader& header) {
    const std::int32_t entry = reader.bitPosition();
    bool found = reader.FindSync(kMpegSyncPattern, kMpegSyncBits);
    while (found) {
        header.frameStartBit = static_cast<std::uint32_t>(reader.bitPosition() - kMpegSyncBits);
        ReadHeaderFields(reader, header);
        const std::int32_t afterHeader = reader.bitPosition();
        if (!reader.endOfData() && DeriveValues(header)) {
            const std::int64_t slots = kDerived.slots[header.mpegVersion][header.layer - 1][header.bitrateIndex]
                                                     [header.sampleRateIndex];
            if (slots != 0) {
                const std::int64_t next = static_cast<std::int64_t>(header.frameStartBit) +
                                          (slots + header.paddingBit) * kSlotBits[header.layer];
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
