// The bit reader on small built byte sequences.
#include "module/bitstream/bit_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "kel/ref.h"
#include "tests/support/fake_streams.h"

namespace {

using hostkit::FaultKind;
using hostkit::Faults;
using hostkit::MemoryStream;
using qrbtest::ChunkedStream;
using qrbtest::HugeStream;

// Eleven 1-bits, the sync that starts an MPEG audio frame header. The pattern sits in the low bits
// of the value, and its width is passed separately.
constexpr std::uint32_t kSync = 0x7FF;
constexpr std::int32_t kSyncBits = 11;

class BitReaderTest : public qrbtest::StreamTest {};

// Adopt takes over the reference the new stream starts with, so the count is 1 until a reader adds
// its own.
KelRef<MemoryStream> Bytes(std::vector<std::uint8_t> bytes) { return KelRef<MemoryStream>::Adopt(new MemoryStream(std::move(bytes))); }

// i * 37 alone repeats every 256 bytes; adding i >> 8 makes the same place in later pages differ.
// Byte 0 is 0, byte 256 is 1 and byte 4096 is 16, so a reader that used bytes of the wrong block
// would be noticed.
std::vector<std::uint8_t> Counting(std::size_t n) {
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>((i * 37u + (i >> 8)) & 0xFF);
    return bytes;
}

// The n bits at bit position `at`, read one by one from the bytes.
std::uint32_t Expected(const std::vector<std::uint8_t>& bytes, std::uint64_t at, int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i, ++at) {
        // Bits past the end count as 0, as the reader's own zero fill does, so callers may compare
        // reads that cross the end.
        const std::uint32_t bit = at / 8 < bytes.size() ? (bytes[at / 8] >> (7 - at % 8)) & 1u : 0u;
        v = (v << 1) | bit;
    }
    return v;
}

// The first 12 bits of AB CD are ABC, and the next is the top bit of D (1101), which leaves the
// reader at bit 13 for ByteAlign to move to 16.
TEST_F(BitReaderTest, ReadsFieldsMostSignificantBitFirst) {
    auto s = Bytes({0xAB, 0xCD});
    CQrbBitReader r(s.get());
    EXPECT_EQ(r.ReadBits(12), 0xABCu);
    EXPECT_EQ(r.bitPosition(), 12);
    EXPECT_EQ(r.ReadBit(), 1u);
    r.ByteAlign();
    EXPECT_EQ(r.bitPosition(), 16);
    // Standing exactly at the end is not yet the end of data; only asking for a bit beyond it is.
    EXPECT_FALSE(r.endOfData());
    r.ByteAlign();
    EXPECT_EQ(r.bitPosition(), 16) << "an aligned reader stays";
}

TEST_F(BitReaderTest, HoldsAReferenceToItsStreamForItsLife) {
    auto s = Bytes({1});
    {
        CQrbBitReader r(s.get());
        // One reference is held by s and one by the reader, whose destructor gives its own back.
        EXPECT_EQ(s->refCount(), 2u);
    }
    EXPECT_EQ(s->refCount(), 1u);
}

// Every width from 1 to 32, over refills of the full buffer and of tiny
// reads that each keep the loaded tail.
TEST_F(BitReaderTest, ReadsAcrossRefillsMatchTheBytes) {
    const std::vector<std::uint8_t> bytes = Counting(10000);
    for (std::uint32_t chunk : {4096u, 7u, 1u, 5u}) {
        auto s = KelRef<ChunkedStream>::Adopt(new ChunkedStream(bytes, chunk));
        CQrbBitReader r(s.get());
        std::uint64_t at = 0;
        // The width runs 1 to 32 and starts over, since 32 % 32 + 1 is 1. The bound leaves room
        // for the widest read, so no read passes the end and endOfData must still be false
        // afterwards.
        for (int width = 1; at + 32 < bytes.size() * 8; width = width % 32 + 1) {
            // One-bit reads go through ReadBit, so both ways of reading are mixed on the same
            // position.
            const std::uint32_t got = width == 1 ? r.ReadBit() : r.ReadBits(width);
            ASSERT_EQ(got, Expected(bytes, at, width)) << "chunk " << chunk << " width " << width << " at " << at;
            at += static_cast<std::uint64_t>(width);
            ASSERT_EQ(r.bitPosition(), static_cast<std::int32_t>(at));
        }
        EXPECT_FALSE(r.endOfData());
    }
}

// The stream is read when a byte is taken with at most 4 loaded bytes after
// the current one, keeping those 4: over 10,000 bytes the second block
// starts at byte 4092 and the third at 8184, whatever widths the reads have.
TEST_F(BitReaderTest, RefillsHappenWhereTheByteStepsPutThem) {
    const std::vector<std::uint8_t> bytes = Counting(10000);
    // Each comparison adds 0 or 1 to the first read. The third block already reaches past byte
    // 10,000, so no fourth is expected.
    const auto expectedReads = [](std::uint64_t lastByte) { return 1 + (lastByte >= 4092) + (lastByte >= 8184); };
    for (int widest : {8, 32, 13}) {
        auto s = Bytes(bytes);
        CQrbBitReader r(s.get());
        std::uint64_t at = 0;
        for (int width = 1; at + 32 < bytes.size() * 8; width = width % widest + 1) {
            ASSERT_EQ(r.ReadBits(width), Expected(bytes, at, width)) << "at " << at;
            at += static_cast<std::uint64_t>(width);
            // (at - 1) / 8 is the byte holding the last bit read. A read that ends at bit 32736 =
            // 8 * 4092 last used byte 4091 and expects one stream read; a single bit more uses
            // byte 4092 and expects two.
            ASSERT_EQ(s->reads(), expectedReads((at - 1) / 8)) << "widths up to " << widest << ", at bit " << at;
        }
    }
}

// Reads of every width after jumps to every bit of a byte, inside the loaded
// block and through the stream, give the stream's bits.
TEST_F(BitReaderTest, JumpsAndReadsInAnyMixMatchTheBytes) {
    const std::vector<std::uint8_t> bytes = Counting(20000);
    auto s = Bytes(bytes);
    CQrbBitReader r(s.get());
    std::uint32_t seed = 12345;
    // A linear congruential generator with a fixed seed, so a failing step can be repeated. The
    // low 8 bits are dropped because they have short periods in such a generator, and the unsigned
    // overflow wraps by definition.
    const auto next = [&seed](std::uint32_t bound) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % bound;
    };
    std::int64_t at = 0;
    for (int step = 0; step < 20000; ++step) {
        if (next(4) == 0) {
            // Mostly short hops, as between frames; now and then anywhere.
            const std::int64_t hop = std::max<std::int64_t>(0, at + next(8 * 600) - 8 * 100);
            // A hop goes from 800 bits back to 3999 forward. About one jump in eight goes anywhere
            // in the first 19,990 bytes instead. The cap at that byte leaves 80 bits before the
            // end, enough for a read of any width.
            const std::int64_t target = next(8) == 0 ? next(8 * 19990) : std::min<std::int64_t>(hop, 8 * 19990);
            ASSERT_TRUE(r.SeekBit(static_cast<std::int32_t>(target)));
            at = target;
        }
        const int width = static_cast<int>(next(32)) + 1;
        // A read past the end would set endOfData for good and turn the later reads into zeros.
        // Skipping it leaves the reader where it is, in step with at, until a jump leads away.
        if (at + width > static_cast<std::int64_t>(bytes.size()) * 8) continue;
        ASSERT_EQ(r.ReadBits(width), Expected(bytes, static_cast<std::uint64_t>(at), width))
            << "step " << step << " at " << at << " width " << width;
        at += width;
        ASSERT_EQ(r.bitPosition(), at);
    }
    EXPECT_FALSE(r.endOfData());
}

// The pattern starts at bit 8, with FF and the top three bits of E3, so the reader stops at 8 + 11
// = 19. Taking the width off again gives the start of the frame.
TEST_F(BitReaderTest, FindSyncStopsJustPastAByteAlignedPattern) {
    auto s = Bytes({0x00, 0xFF, 0xE3});
    CQrbBitReader r(s.get());
    EXPECT_TRUE(r.FindSync(kSync, kSyncBits));
    EXPECT_EQ(r.bitPosition(), 19);
    EXPECT_EQ(r.bitPosition() - kSyncBits, 8);
}

TEST_F(BitReaderTest, FindSyncNeverFindsAPatternOffTheByteGrid) {
    // Eleven 1-bits start at bit 3 only.
    auto s = Bytes({0x1F, 0xFC, 0x00, 0x00});
    CQrbBitReader r(s.get());
    // The reader now stands exactly on the pattern, yet the search moves on to bit 8 before it
    // compares anything.
    r.ReadBits(3);
    EXPECT_FALSE(r.FindSync(kSync, kSyncBits));
    EXPECT_TRUE(r.endOfData());
}

TEST_F(BitReaderTest, FindSyncFirstAlignsToTheNextByte) {
    // A pattern at bit 0 is behind a reader at bit 3; the one at byte 2 is found.
    auto s = Bytes({0xFF, 0xE0, 0xFF, 0xE0});
    CQrbBitReader r(s.get());
    r.ReadBits(3);
    // From bit 3 the search starts at bit 8, where E0 FF does not match, and succeeds at bit 16.
    EXPECT_TRUE(r.FindSync(kSync, kSyncBits));
    EXPECT_EQ(r.bitPosition(), 16 + kSyncBits);
}

TEST_F(BitReaderTest, FindSyncOnDataWithoutThePatternEndsTheData) {
    auto s = Bytes({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    CQrbBitReader r(s.get());
    EXPECT_FALSE(r.FindSync(kSync, kSyncBits));
    // A failed search leaves endOfData set, so a loop that looks for frames can stop on it.
    EXPECT_TRUE(r.endOfData());
}

TEST_F(BitReaderTest, CheckSyncReadsAtTheNextByteBoundary) {
    auto s = Bytes({0xFF, 0xFF, 0xE0});
    CQrbBitReader r(s.get());
    r.ReadBits(5);
    // From bit 5 the check moves to bit 8, where FF E0 matches, and ends at bit 19. The next check
    // moves on to bit 24, the end of the three bytes.
    EXPECT_TRUE(r.CheckSync(kSync, kSyncBits));
    EXPECT_EQ(r.bitPosition(), 8 + kSyncBits);
    EXPECT_FALSE(r.CheckSync(kSync, kSyncBits)) << "only 0xE0's low bits and the end remain";
}

// Host streams fail a read they cannot fill; the bytes it delivered still count.
TEST_F(BitReaderTest, AShortStreamYieldsAllItsBitsThenZeros) {
    auto s = Bytes({0x12, 0x34, 0x56});
    CQrbBitReader r(s.get());
    EXPECT_EQ(r.ReadBits(24), 0x123456u);
    EXPECT_FALSE(r.endOfData());
    // The two flags differ: the stream is exhausted once a read of it came back short, while
    // endOfData waits until a bit beyond the delivered bytes is asked for.
    EXPECT_TRUE(r.streamExhausted());
    EXPECT_EQ(r.ReadBit(), 0u);
    EXPECT_TRUE(r.endOfData());
    EXPECT_EQ(r.ReadBits(32), 0u);
    EXPECT_EQ(s->reads(), 1) << "an exhausted stream is not read again";
}

TEST_F(BitReaderTest, AReadAcrossTheEndKeepsTheRealBitsAndZeroFills) {
    auto s = Bytes({0xAB, 0xCD, 0xEF});
    CQrbBitReader r(s.get());
    // Only 24 bits are real; the missing 8 come in as zeros at the low end, and the position still
    // advances by the full width.
    EXPECT_EQ(r.ReadBits(32), 0xABCDEF00u);
    EXPECT_TRUE(r.endOfData());
    EXPECT_EQ(r.bitPosition(), 32);
}

struct ReadFaultCase {
    const char* name;
    FaultKind kind;
};

TEST_F(BitReaderTest, AFailingOrEmptyFirstReadLooksLikeAnEmptyStream) {
    for (const ReadFaultCase& c : {ReadFaultCase{"fail", FaultKind::Fail}, ReadFaultCase{"empty", FaultKind::Empty}}) {
        auto s = Bytes({0xFF, 0xFF, 0xFF});
        // The fault is set before the reader exists, so it hits the first stream read whether that
        // is made on construction or on the first ReadBits.
        Faults::instance().failCall(1, c.kind, hostkit::kResInjected, "HostStream::Read");
        CQrbBitReader r(s.get());
        EXPECT_EQ(r.ReadBits(8), 0u) << c.name;
        EXPECT_TRUE(r.endOfData()) << c.name;
        EXPECT_FALSE(r.FindSync(kSync, kSyncBits)) << c.name;
        // The bytes are all FF, so a second attempt at the stream would have found a sync; one
        // read shows that the reader did not try again.
        EXPECT_EQ(s->reads(), 1) << c.name;
        // The fault table is shared, so it is cleared before the next case sets its own.
        Faults::instance().reset();
    }
}

TEST_F(BitReaderTest, AReaderWithoutAStreamReadsZerosAndCannotSeekAway) {
    CQrbBitReader r(nullptr);
    EXPECT_EQ(r.ReadBits(8), 0u);
    EXPECT_TRUE(r.endOfData());
    EXPECT_FALSE(r.SeekBit(800));
    // The position went to 8 although the bits were only zero fill, and the refused seek left it
    // there.
    EXPECT_EQ(r.bitPosition(), 8);
}

TEST_F(BitReaderTest, SeekingBackInsideTheBufferMakesNoStreamCall) {
    const std::vector<std::uint8_t> bytes = Counting(100);
    auto s = Bytes(bytes);
    CQrbBitReader r(s.get());
    r.ReadBits(32);
    r.ReadBits(32);
    // The counts are taken after the first load, which holds all 100 bytes, so any later stream
    // call would show.
    const int reads = s->reads();
    const int seeks = s->seeks();
    // 799, the last real bit, has to come last: the 13 bits read after it lie past the end and set
    // endOfData, after which reads give zeros even following a seek back.
    for (std::int32_t target : {3, 0, 17, 8, 63, 400, 799}) {
        ASSERT_TRUE(r.SeekBit(target));
        EXPECT_EQ(r.bitPosition(), target);
        EXPECT_EQ(r.ReadBits(1), Expected(bytes, static_cast<std::uint64_t>(target), 1)) << target;
        EXPECT_EQ(r.ReadBits(13), Expected(bytes, static_cast<std::uint64_t>(target) + 1, 13)) << target;
    }
    EXPECT_EQ(s->reads(), reads);
    EXPECT_EQ(s->seeks(), seeks);
}

TEST_F(BitReaderTest, SeekingOutsideTheBufferRepositionsTheStream) {
    const std::vector<std::uint8_t> bytes = Counting(12000);
    auto s = Bytes(bytes);
    CQrbBitReader r(s.get());
    ASSERT_TRUE(r.SeekBit(8 * 5000 + 3));
    EXPECT_EQ(s->seeks(), 1);
    // The stream is still at byte 5000, so the seek only places it and the bytes are fetched by
    // the next read. The 3 odd bits are skipped inside the reader, which leaves the low 5 bits of
    // that byte.
    EXPECT_EQ(s->position(), 5000u);
    EXPECT_EQ(r.ReadBits(5), bytes[5000] & 0x1Fu);
    EXPECT_EQ(r.ReadBits(20), Expected(bytes, 8 * 5001, 20));
    // Back before the loaded block: through the stream again.
    ASSERT_TRUE(r.SeekBit(8 * 10 + 6));
    EXPECT_EQ(s->seeks(), 2);
    EXPECT_EQ(r.ReadBits(30), Expected(bytes, 8 * 10 + 6, 30));
}

TEST_F(BitReaderTest, ARefusedSeekChangesNothing) {
    const std::vector<std::uint8_t> bytes = Counting(9000);
    auto s = Bytes(bytes);
    CQrbBitReader r(s.get());
    r.ReadBits(13);
    // Byte 8000 exists but lies outside the loaded block, so the seek has to go through the stream
    // and only the injected fault refuses it.
    Faults::instance().failCall(1, FaultKind::Fail, hostkit::kResInjected, "HostStream::SetPosition");
    EXPECT_FALSE(r.SeekBit(8 * 8000));
    Faults::instance().reset();
    EXPECT_FALSE(r.SeekBit(8 * 9001)) << "the memory stream refuses a position past its end";
    EXPECT_EQ(r.bitPosition(), 13);
    // The loaded bytes must survive the refusals as well as the position: 13 + 27 = 40 bits are
    // read without a gap, and the last read goes on from there.
    EXPECT_EQ(r.ReadBits(27), Expected(bytes, 13, 27));
    EXPECT_FALSE(r.SeekBit(-8));
    EXPECT_EQ(r.ReadBits(8), Expected(bytes, 40, 8));
}

TEST_F(BitReaderTest, EndOfDataOutlivesASeekBack) {
    auto s = Bytes({0xFF, 0xE0});
    CQrbBitReader r(s.get());
    r.ReadBits(24);
    ASSERT_TRUE(r.endOfData());
    // The seek itself succeeds, but the flag stays set. Although FF E0 at bit 0 is a sync, neither
    // check nor search finds it, and plain reads give zeros.
    EXPECT_TRUE(r.SeekBit(0));
    EXPECT_FALSE(r.CheckSync(kSync, kSyncBits));
    EXPECT_TRUE(r.SeekBit(0));
    EXPECT_FALSE(r.FindSync(kSync, kSyncBits));
    EXPECT_TRUE(r.SeekBit(0));
    EXPECT_EQ(r.ReadBits(16), 0u);
}

// A read that reaches the end of the stream does not spoil what lies before
// the loaded block: a jump back through the stream reads it again.
TEST_F(BitReaderTest, AJumpBackAfterTheLastBlockReadsRealBytes) {
    const std::vector<std::uint8_t> bytes = Counting(5000);
    auto s = Bytes(bytes);
    CQrbBitReader r(s.get());
    ASSERT_TRUE(r.SeekBit(8 * 4990));
    EXPECT_EQ(r.ReadBits(32), Expected(bytes, 8 * 4990, 32));
    // Loading the last 10 bytes exhausts the stream, but no bit beyond them was asked for.
    // endOfData is therefore still clear, and the seek back can read the stream again.
    EXPECT_TRUE(r.streamExhausted());
    ASSERT_TRUE(r.SeekBit(8 * 10 + 1));
    EXPECT_EQ(r.ReadBits(31), Expected(bytes, 8 * 10 + 1, 31));
    EXPECT_FALSE(r.endOfData());
}

// Fill functions for HugeStream. Ones tell a real bit from the zeros given past a limit; zeros
// hold no sync, so a search runs to its end.
std::uint8_t AllOnes(std::uint32_t) { return 0xFF; }
std::uint8_t AllZeros(std::uint32_t) { return 0x00; }

// Signed 32-bit bit positions end at 2^31 - 1: nothing reads, searches or
// jumps past it.
TEST_F(BitReaderTest, BitPositionsStopAtTheSignedLimit) {
    auto s = KelRef<HugeStream>::Adopt(new HugeStream(AllOnes));
    CQrbBitReader r(s.get());
    // INT32_MAX - 7 is 8 * 0x0FFFFFFF, the start of a byte. Only 7 of its 8 bits can be read,
    // because the position after the eighth would be 2^31.
    ASSERT_TRUE(r.SeekBit(INT32_MAX - 7));
    EXPECT_EQ(s->lastSeek, 0x0FFFFFFFu);
    EXPECT_EQ(r.ReadBits(7), 0x7Fu);
    EXPECT_EQ(r.bitPosition(), INT32_MAX);
    EXPECT_FALSE(r.endOfData());
    // The stream holds a 1 here, so the 0 comes from the position limit and not from the data.
    EXPECT_EQ(r.ReadBit(), 0u);
    EXPECT_TRUE(r.endOfData());
    EXPECT_EQ(r.bitPosition(), INT32_MAX);
    EXPECT_EQ(r.ReadBits(32), 0u);
    EXPECT_EQ(r.bitPosition(), INT32_MAX);
}

TEST_F(BitReaderTest, AReadThatWouldCrossTheLimitIsEndOfData) {
    auto s = KelRef<HugeStream>::Adopt(new HugeStream(AllOnes));
    CQrbBitReader r(s.get());
    ASSERT_TRUE(r.SeekBit(INT32_MAX - 20));
    // 20 bits would end exactly at INT32_MAX; 21 would not fit. The whole read is refused: it
    // gives 0 and does not move, unlike a read across the end of a stream, which keeps its real
    // bits and advances.
    EXPECT_EQ(r.ReadBits(21), 0u);
    EXPECT_TRUE(r.endOfData());
    EXPECT_EQ(r.bitPosition(), INT32_MAX - 20);
}

TEST_F(BitReaderTest, ASearchNearTheLimitEndsThere) {
    auto s = KelRef<HugeStream>::Adopt(new HugeStream(AllZeros));
    CQrbBitReader r(s.get());
    // 10,000 bytes before the limit is more than two loaded blocks, so the search passes several
    // refills on its way.
    ASSERT_TRUE(r.SeekBit(INT32_MAX - 8 * 10000));
    EXPECT_FALSE(r.FindSync(kSync, kSyncBits));
    EXPECT_TRUE(r.endOfData());
    EXPECT_LE(r.bitPosition(), INT32_MAX);
    // Together the two bounds show that the search ran on to the limit instead of giving up early,
    // without fixing the exact bit where it stops.
    EXPECT_GT(r.bitPosition(), INT32_MAX - 40);
}

}  // namespace
