// The host's 352-byte description of a sound: 88 native 32-bit words.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kel/guid.h"

// Fixes the memory layout of the one record in which a sound's description passes between host and
// module. Data position, loop points and frame counts come first, then rate, sizes and the two
// type IDs, and the compressor's private words fill the rest. Since the record is shared as raw
// memory, field order and width are part of the contract; the assertions stop the build when a
// checked field moves.
inline constexpr std::size_t kSoundFormatWords = 88;
inline constexpr std::size_t kSoundFormatPrivateFirstWord = 25;
// (88 - 25) * 4 = 252 bytes; the area starts at byte 25 * 4 = 100, where savedDataSize lies.
inline constexpr std::size_t kSoundFormatPrivateBytes = (kSoundFormatWords - kSoundFormatPrivateFirstWord) * 4;

struct SoundFormatRecord {
    std::uint32_t dataOffset;       // word 0
    std::uint32_t dataSize;         // word 1
    std::uint32_t reserved;         // word 2
    std::uint32_t carriedWord;      // word 3
    std::uint32_t loopStartBytes;   // word 4
    std::uint32_t loopStartFrames;  // word 5
    std::uint32_t loopEndBytes;     // word 6
    std::uint32_t loopEndFrames;    // word 7
    std::uint32_t dataExtent;       // word 8
    std::uint32_t frameTotal;       // word 9
    // Signed, unlike frameTotal just before it; comparing the two directly converts a negative
    // count to a large unsigned value.
    std::int32_t frameCount;        // word 10
    std::int32_t sampleRate;        // word 11
    std::uint32_t bytesPerSecond;   // word 12
    // The widest member of KelGuid is 4 bytes, so it can start at offset 52 without padding; a
    // type aligned to 8 would be pushed to 56.
    KelGuid compressionType;        // words 13-16
    std::int32_t bitsPerSample;     // word 17
    std::int32_t bytesPerSample;    // word 18
    std::int32_t channels;          // word 19
    std::int32_t bytesPerFrame;     // word 20
    KelGuid sampleType;             // words 21-24
    // Private area of the compressor, words 25 to 87.
    std::uint32_t savedDataSize;    // word 25
    std::uint32_t savedLoopStartMs; // word 26
    std::uint32_t savedLoopEndMs;   // word 27
    // 28 words come before this array, so it holds 60 words, or 240 bytes, and ends at 112 + 240 =
    // 352. A new named private field must take its words from here and raise the 28.
    std::uint32_t privateRest[kSoundFormatWords - 28];
};

static_assert(sizeof(SoundFormatRecord) == 352, "SoundFormatRecord is 352 bytes");
// Expected offsets are the word index times four: compressionType is word 13, hence 52.
static_assert(offsetof(SoundFormatRecord, dataOffset) == 0, "layout");
static_assert(offsetof(SoundFormatRecord, dataSize) == 4, "layout");
static_assert(offsetof(SoundFormatRecord, carriedWord) == 12, "layout");
static_assert(offsetof(SoundFormatRecord, loopStartBytes) == 16, "layout");
static_assert(offsetof(SoundFormatRecord, loopEndFrames) == 28, "layout");
static_assert(offsetof(SoundFormatRecord, dataExtent) == 32, "layout");
static_assert(offsetof(SoundFormatRecord, frameTotal) == 36, "layout");
static_assert(offsetof(SoundFormatRecord, frameCount) == 40, "layout");
static_assert(offsetof(SoundFormatRecord, sampleRate) == 44, "layout");
static_assert(offsetof(SoundFormatRecord, bytesPerSecond) == 48, "layout");
static_assert(offsetof(SoundFormatRecord, compressionType) == 52, "layout");
static_assert(offsetof(SoundFormatRecord, bitsPerSample) == 68, "layout");
static_assert(offsetof(SoundFormatRecord, bytesPerSample) == 72, "layout");
static_assert(offsetof(SoundFormatRecord, channels) == 76, "layout");
static_assert(offsetof(SoundFormatRecord, bytesPerFrame) == 80, "layout");
static_assert(offsetof(SoundFormatRecord, sampleType) == 84, "layout");
static_assert(offsetof(SoundFormatRecord, savedDataSize) == 100, "layout");
static_assert(offsetof(SoundFormatRecord, savedLoopStartMs) == 104, "layout");
static_assert(offsetof(SoundFormatRecord, savedLoopEndMs) == 108, "layout");
static_assert(offsetof(SoundFormatRecord, privateRest) == 112, "layout");
