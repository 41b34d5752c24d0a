// WriteQrb: header and anchor table from the converted description, the data
// through the transfer buffer, the byte order of plain samples, early ends
// and the failure rows.
#include <gtest/gtest.h>

#include <numeric>

#include "tests/support/export_support.h"

namespace {

using hostkit::Faults;
using hostkit::FaultKind;
using hostkit::kResInjected;
using hostkit::SourceAnchor;
using qrbtest::BigEndian16;
using qrbtest::BigEndian32;
using qrbtest::ExportTest;
using qrbtest::kAnchorBytes;
using qrbtest::kHeaderBytes;
using qrbtest::RecordingFile;

// Byte i is i * 7 + 1 cut to 8 bits, so the data starts 1, 8, 15. Neighbours always differ by 7
// modulo 256, which makes a missing byte swap or a shift by one byte show up in a comparison. The
// pattern repeats after 256 bytes.
std::vector<std::uint8_t> Ramp(std::size_t n) {
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return bytes;
}

// Gives the source and the converted description different values, so each header field shows
// which of the two it was taken from. The offsets checked are those of the finished file: fixed
// fields up to 64, the notice up to 320, the anchor count at 320 and the data from 324.
TEST_F(ExportTest, HeaderComesFromTheConvertedDescription) {
    SoundFormatRecord source = qrbtest::PcmDescription(44100, 2, 1000);
    // Set on the source and left alone by the describe hook; it has to come out unchanged at
    // offset 16.
    source.carriedWord = 0xA1B2C3D4;
    conversion_->describe = [](SoundFormatRecord& d) {
        d.sampleRate = 22050;
        d.bytesPerSecond = 16000;
        d.frameCount = 500;
        // A loop start of 0 is stored as 0xFFFFFFFF at offset 24, while the end of 500 is stored
        // as it is at offset 28.
        d.savedLoopStartMs = 0;
        d.savedLoopEndMs = 500;
        // Both values have bits above the low 16, because the file has two-byte fields for them:
        // 0x10002 must be written as 2 at offset 32 and 0x20001 as 1 at offset 34.
        d.bytesPerSample = 0x10002;
        d.channels = 0x20001;
        d.compressionType = kDecompressorClassId;
        d.dataSize = 6;
    };
    conversion_->bytes = {1, 2, 3, 4, 5, 6};
    RecordingFile file;
    ASSERT_EQ(writeQrb(source, nullptr, file), kResOk);
    const auto& b = file.bytes();
    ASSERT_EQ(b.size(), kHeaderBytes + 6);
    // The first word counts the bytes between itself and the data: 324 bytes of header without
    // anchors, less these 4, gives 320. Each anchor adds 36.
    EXPECT_EQ(BigEndian32(b, 0), 320u);
    EXPECT_EQ(BigEndian32(b, 4), 3u);
    EXPECT_EQ(BigEndian32(b, 8), 22050u);
    // The description's rate is in bytes per second and the file's in bits: 16000 * 8 = 128000.
    EXPECT_EQ(BigEndian32(b, 12), 128000u);
    EXPECT_EQ(BigEndian32(b, 16), 0xA1B2C3D4u);
    EXPECT_EQ(BigEndian32(b, 20), 500u);
    EXPECT_EQ(BigEndian32(b, 24), 0xFFFFFFFFu);
    EXPECT_EQ(BigEndian32(b, 28), 500u);
    EXPECT_EQ(BigEndian16(b, 32), 2u);
    EXPECT_EQ(BigEndian16(b, 34), 1u);
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "ZOTH");
    // The class id stored is the decoder's, although the description names kDecompressorClassId.
    // Its first three parts are stored big-endian like the other numbers, and the eight bytes of
    // data4 go out in their own order.
    EXPECT_EQ(BigEndian32(b, 40), kDecoderClassId.data1);
    EXPECT_EQ(BigEndian16(b, 44), kDecoderClassId.data2);
    EXPECT_EQ(BigEndian16(b, 46), kDecoderClassId.data3);
    EXPECT_TRUE(std::equal(b.begin() + 48, b.begin() + 56, kDecoderClassId.data4));
    EXPECT_EQ(BigEndian32(b, 56), 0u);
    EXPECT_EQ(BigEndian32(b, 60), 0u);
    // The notice: text, its NUL, zeros to 256 bytes.
    const auto noticeEnd = std::find(b.begin() + 64, b.begin() + 320, 0);
    EXPECT_GT(noticeEnd - (b.begin() + 64), 0);
    EXPECT_TRUE(std::all_of(noticeEnd, b.begin() + 320, [](std::uint8_t c) { return c == 0; }));
    EXPECT_EQ(BigEndian32(b, 320), 0u);
    EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 324, b.end()), conversion_->bytes);
    // One Write per piece of the header, in the file's widths.
    const std::vector<std::uint32_t> pieces{4, 4, 4, 4, 4, 4, 4, 4, 2, 2, 4, 4, 2, 2, 8, 4, 4, 256, 4};
    // Keeps the range of 19 sizes below inside the vector. The 19 pieces add up to 324 bytes, and
    // other tests rely on that count: Write 20 is the first one after the header.
    ASSERT_GE(file.writeSizes.size(), pieces.size());
    EXPECT_EQ(std::vector<std::uint32_t>(file.writeSizes.begin(), file.writeSizes.begin() + 19), pieces);
}

// One row of loop points in three units. The saved pair is in milliseconds and counts for
// compressed data, the frame pair counts for plain samples, and the byte pair is filled in to
// prove that it is not what gets written.
struct LoopCase {
    const char* name;
    bool compressed;
    std::uint32_t savedStartMs, savedEndMs;
    std::uint32_t startFrames, endFrames;
    std::uint32_t startBytes, endBytes;
    std::uint32_t writtenStart, writtenEnd;
};

TEST_F(ExportTest, LoopFieldsHoldMilliseconds) {
    // Compressed data keeps its loop points as milliseconds in the private
    // words; its public words count bytes of the data and are not written.
    // Plain samples count them in sample frames at the data's rate (22050).
    const LoopCase cases[] = {
        {"compressed, a loop read from a file", true, 5000, 10000, 20000, 40000, 40000, 80000, 5000, 10000},
        {"compressed, no loop", true, 0, 0, 20000, 40000, 40000, 80000, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {"compressed, only an end", true, 0, 250, 0, 0, 0, 0, 0xFFFFFFFFu, 250},
        {"plain, frames at the rate", false, 7, 7, 22050, 33075, 44100, 66150, 1000, 1500},
        {"plain, a frame short of a millisecond", false, 0, 0, 22, 0, 44, 0, 0xFFFFFFFFu, 0xFFFFFFFFu},
    };
    // Plain frames are converted as frames * 1000 / 22050, rounded down: 33075 gives 1500, and 22
    // gives 0. A result of 0 is written as 0xFFFFFFFF, the same as a saved 0. Start and end are
    // judged separately, so a row with an end of 250 and no start stores 0xFFFFFFFF and 250.
    for (const LoopCase& c : cases) {
        conversion_->describe = [&c](SoundFormatRecord& d) {
            d.sampleRate = 22050;
            d.compressionType = c.compressed ? kDecompressorClassId : kNullGuid;
            d.savedLoopStartMs = c.savedStartMs;
            d.savedLoopEndMs = c.savedEndMs;
            d.loopStartFrames = c.startFrames;
            d.loopEndFrames = c.endFrames;
            d.loopStartBytes = c.startBytes;
            d.loopEndBytes = c.endBytes;
            d.dataSize = 2;
        };
        conversion_->bytes = {1, 2};
        RecordingFile file;
        ASSERT_EQ(writeQrb(qrbtest::PcmDescription(22050, 1, 2), nullptr, file), kResOk) << c.name;
        EXPECT_EQ(BigEndian32(file.bytes(), 24), c.writtenStart) << c.name;
        EXPECT_EQ(BigEndian32(file.bytes(), 28), c.writtenEnd) << c.name;
    }
}

// An anchor takes 36 bytes, a big-endian time in milliseconds and a label field of 32. The labels
// cover the edges of that field: a short one, one that fills it with no NUL, one of 40 characters
// that loses its last 8, and an empty one.
TEST_F(ExportTest, AnchorsUseTheSourceRateAndCutLabels) {
    const std::string label32(32, 'L');
    const std::string label40 = std::string(32, 'M') + "overflow";
    const std::vector<SourceAnchor> anchors{
        {44100, "five5"}, {2646000, label32}, {3000000, label40}, {0, ""}};
    SoundFormatRecord source = qrbtest::PcmDescription(44100, 1, 3000000);
    // The conversion halves the rate; anchor frames still count source frames.
    conversion_->describe = [](SoundFormatRecord& d) {
        d.sampleRate = 22050;
        d.dataSize = 4;
    };
    conversion_->bytes = {1, 2, 3, 4};
    RecordingFile file;
    ASSERT_EQ(writeQrb(source, &anchors, file), kResOk);
    const auto& b = file.bytes();
    ASSERT_EQ(b.size(), kHeaderBytes + 4 * kAnchorBytes + 4);
    EXPECT_EQ(BigEndian32(b, 0), 320u + 4 * 36);
    EXPECT_EQ(BigEndian32(b, 320), 4u);
    // Frame * 1000 / 44100, rounded down: 3000000 gives 68027. With the converted rate of 22050
    // the first time would be 2000 instead of 1000. The products for 2646000 and 3000000 exceed a
    // signed 32-bit integer, so the multiplication must not be done in one.
    const std::uint32_t times[] = {1000, 60000, 68027, 0};
    for (std::size_t i = 0; i < anchors.size(); ++i) {
        const std::size_t at = kHeaderBytes + i * kAnchorBytes;
        EXPECT_EQ(BigEndian32(b, at), times[i]) << i;
        std::string expected = anchors[i].label.substr(0, 32);
        // A shorter label is padded with NULs to the full 32 bytes, so bytes left over from
        // another label would fail the comparison.
        expected.resize(32, '\0');
        EXPECT_EQ(std::string(b.begin() + at + 4, b.begin() + at + 36), expected) << i;
    }
}

// Anchor times are divided by the source rate, so a rate of 0 has to be refused before the first
// header byte is written, not when the anchor table is reached.
TEST_F(ExportTest, RateZeroWithAnchorsWritesNothing) {
    const std::vector<SourceAnchor> anchors{{10, "a"}};
    SoundFormatRecord source = qrbtest::PcmDescription(0, 1, 2);
    conversion_->bytes = {1, 2, 3, 4};
    RecordingFile file;
    EXPECT_EQ(writeQrb(source, &anchors, file), kResBadParameter);
    EXPECT_TRUE(file.bytes().empty());
    // Without anchors the rate divides nothing.
    RecordingFile plain;
    EXPECT_EQ(writeQrb(source, nullptr, plain), kResOk);
    EXPECT_EQ(plain.bytes().size(), kHeaderBytes + 4);
}

// The bytes the conversion delivers and the bytes expected after the header. The two differ just
// where samples are swapped.
struct DataCase {
    const char* name;
    bool compressed;
    std::int32_t bits;
    std::vector<std::uint8_t> in;
    std::vector<std::uint8_t> out;
};

// Swapping needs both conditions, no compression type and 16 bits per sample; the other rows must
// pass through untouched. With three bytes of 16-bit data the last one has no partner and is
// dropped, so {1, 2, 3} becomes {2, 1}.
TEST_F(ExportTest, PlainSixteenBitSamplesAreStoredBigEndian) {
    const DataCase cases[] = {
        {"plain 16-bit", false, 16, {1, 2, 3, 4}, {2, 1, 4, 3}},
        {"plain 16-bit, odd last byte", false, 16, {1, 2, 3}, {2, 1}},
        {"plain 8-bit", false, 8, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"compressed", true, 16, {1, 2, 3, 4}, {1, 2, 3, 4}},
    };
    for (const DataCase& c : cases) {
        conversion_->describe = [&c](SoundFormatRecord& d) {
            d.compressionType = c.compressed ? kDecompressorClassId : kNullGuid;
            d.bitsPerSample = c.bits;
            d.dataSize = static_cast<std::uint32_t>(c.in.size());
        };
        conversion_->bytes = c.in;
        RecordingFile file;
        ASSERT_EQ(writeQrb(qrbtest::PcmDescription(8000, 1, 2), nullptr, file), kResOk) << c.name;
        EXPECT_EQ(std::vector<std::uint8_t>(file.bytes().begin() + kHeaderBytes, file.bytes().end()), c.out) << c.name;
    }
}

TEST_F(ExportTest, SixteenBitSamplesGoOutInRunsOf1024) {
    conversion_->describe = [](SoundFormatRecord& d) { d.dataSize = 3000; };
    conversion_->bytes = Ramp(3000);
    RecordingFile file;
    ASSERT_EQ(writeQrb(qrbtest::PcmDescription(8000, 1, 1500), nullptr, file), kResOk);
    // Skips the 19 header writes. The 3000 bytes are 1500 samples: a full run of 1024 takes 2048
    // bytes and the remaining 476 samples take 952.
    EXPECT_EQ(std::vector<std::uint32_t>(file.writeSizes.begin() + 19, file.writeSizes.end()),
              (std::vector<std::uint32_t>{2048, 952}));
    const auto& b = file.bytes();
    for (std::size_t i = 0; i < 3000; i += 2) {
        ASSERT_EQ(b[kHeaderBytes + i], conversion_->bytes[i + 1]) << i;
        ASSERT_EQ(b[kHeaderBytes + i + 1], conversion_->bytes[i]) << i;
    }
}

// The data is larger than the limit, so it is read in two full chunks of 1048576 and a rest of
// 3000000 - 2097152 = 902848. It is marked as compressed so that the file can be compared with the
// input byte for byte.
TEST_F(ExportTest, TransferBufferIsAtMostOneMebibyte) {
    conversion_->describe = [](SoundFormatRecord& d) {
        d.compressionType = kDecompressorClassId;
        d.dataSize = 3000000;
    };
    conversion_->bytes = Ramp(3000000);
    RecordingFile file;
    ASSERT_EQ(writeQrb(qrbtest::PcmDescription(8000, 1, 2), nullptr, file), kResOk);
    EXPECT_EQ(conversion_->readSizes, (std::vector<std::uint32_t>{1048576, 1048576, 902848}));
    EXPECT_EQ(std::vector<std::uint8_t>(file.bytes().begin() + kHeaderBytes, file.bytes().end()), conversion_->bytes);
}

// The size is cut to one mebibyte first and halved after that: 1048576 is refused and 524288
// granted. Halving from 1200000 would end at 300000, which the expected read sizes rule out. The
// last read takes the remaining 151424 bytes.
TEST_F(ExportTest, TransferBufferHalvesWhenHandlesAreRefused) {
    conversion_->describe = [](SoundFormatRecord& d) {
        d.compressionType = kDecompressorClassId;
        d.dataSize = 1200000;
    };
    conversion_->bytes = Ramp(1200000);
    host().refuseHandlesAbove(524288);
    RecordingFile file;
    ASSERT_EQ(writeQrb(qrbtest::PcmDescription(8000, 1, 2), nullptr, file), kResOk);
    EXPECT_EQ(conversion_->readSizes, (std::vector<std::uint32_t>{524288, 524288, 151424}));
    EXPECT_EQ(std::vector<std::uint8_t>(file.bytes().begin() + kHeaderBytes, file.bytes().end()), conversion_->bytes);
}

TEST_F(ExportTest, OddChunksKeepSixteenBitSamplesWhole) {
    // 5002 bytes are refused, half of it granted: an odd chunk of 2501, so
    // the second read begins inside a sample.
    conversion_->describe = [](SoundFormatRecord& d) { d.dataSize = 5002; };
    conversion_->bytes = Ramp(5002);
    host().refuseHandlesAbove(2501);
    RecordingFile file;
    ASSERT_EQ(writeQrb(qrbtest::PcmDescription(8000, 1, 2501), nullptr, file), kResOk);
    EXPECT_EQ(conversion_->readSizes.front(), 2501u);
    const auto& b = file.bytes();
    ASSERT_EQ(b.size(), kHeaderBytes + 5002);
    // The pair at 2500 is the critical one: its first byte ends the first chunk and its second
    // begins the next. The copy has to hold the odd byte back until its partner arrives, or the
    // samples after it would be swapped across their boundaries.
    for (std::size_t i = 0; i < 5002; i += 2) {
        ASSERT_EQ(b[kHeaderBytes + i], conversion_->bytes[i + 1]) << i;
        ASSERT_EQ(b[kHeaderBytes + i + 1], conversion_->bytes[i]) << i;
    }
}

TEST_F(ExportTest, PlainDataThatEndsEarlyIsFilledWithZeros) {
    conversion_->describe = [](SoundFormatRecord& d) { d.dataSize = 3000; };
    conversion_->bytes = Ramp(2900);
    RecordingFile file;
    ASSERT_EQ(writeQrb(qrbtest::PcmDescription(8000, 1, 1500), nullptr, file), kResOk);
    const auto& b = file.bytes();
    ASSERT_EQ(b.size(), kHeaderBytes + 3000);
    EXPECT_EQ(b[kHeaderBytes], conversion_->bytes[1]);
    // The last delivered sample is complete and swapped too, so position 2899 holds input byte
    // 2898. The 100 bytes after it are the filling up to the promised 3000.
    EXPECT_EQ(b[kHeaderBytes + 2899], conversion_->bytes[2898]);
    EXPECT_TRUE(std::all_of(b.end() - 100, b.end(), [](std::uint8_t c) { return c == 0; }));
}

// Zeros are silence in plain samples but mean nothing certain in compressed data, so a shortfall
// here is an error and not filled. The 2900 bytes already copied stay in the file.
TEST_F(ExportTest, CompressedDataThatEndsEarlyIsReported) {
    conversion_->describe = [](SoundFormatRecord& d) {
        d.compressionType = kDecompressorClassId;
        d.dataSize = 3000;
    };
    conversion_->bytes = Ramp(2900);
    RecordingFile file;
    EXPECT_EQ(writeQrb(qrbtest::PcmDescription(8000, 1, 1500), nullptr, file), kResEndOfData);
    EXPECT_EQ(file.bytes().size(), kHeaderBytes + 2900);
}

// The first read goes wrong in each row. An empty or ended read of plain data still succeeds with
// 3000 zeros, while compressed data reports the end. A count larger than the request is refused
// before any of that data is written.
TEST_F(ExportTest, ReadsThatBringNothingOrTooMuchEndTheCopy) {
    struct Row {
        const char* name;
        bool compressed;
        FaultKind fault;
        std::uint32_t overReport;
        KelResult expected;
        std::size_t dataBytes;
    };
    const Row rows[] = {
        {"empty read, compressed", true, FaultKind::Empty, 0, kResEndOfData, 0},
        {"empty read, plain", false, FaultKind::Empty, 0, kResOk, 3000},
        {"short read with kResEndOfData, plain", false, FaultKind::Short, 0, kResOk, 3000},
        {"more than asked", true, FaultKind::None, 1, kResBadParameter, 0},
        {"read fails", true, FaultKind::Fail, 0, kResInjected, 0},
    };
    for (const Row& row : rows) {
        conversion_->describe = [&row](SoundFormatRecord& d) {
            d.compressionType = row.compressed ? kDecompressorClassId : kNullGuid;
            d.dataSize = 3000;
        };
        conversion_->bytes = Ramp(3000);
        // Assigned in each row, 0 included, because the same conversion object serves all rows and
        // would otherwise keep the setting of an earlier one.
        conversion_->overReportAtRead = row.overReport;
        if (row.fault != FaultKind::None) Faults::instance().failCall(1, row.fault, kResInjected, "HostStream::Read");
        RecordingFile file;
        EXPECT_EQ(writeQrb(qrbtest::PcmDescription(8000, 1, 1500), nullptr, file), row.expected) << row.name;
        Faults::instance().reset();
        ASSERT_EQ(file.bytes().size(), kHeaderBytes + row.dataBytes) << row.name;
        // What was not read is silence.
        EXPECT_TRUE(std::all_of(file.bytes().begin() + kHeaderBytes, file.bytes().end(),
                                [](std::uint8_t c) { return c == 0; }))
            << row.name;
    }
}

// With no data to copy, no transfer buffer may be requested: the trace must not contain a
// NewHandle call, and the file ends right after the two anchors.
TEST_F(ExportTest, EmptySoundIsAHeaderAndAnchors) {
    const std::vector<SourceAnchor> anchors{{1, "a"}, {2, "b"}};
    conversion_->describe = [](SoundFormatRecord& d) { d.dataSize = 0; };
    RecordingFile file;
    Faults::instance().record(true);
    EXPECT_EQ(writeQrb(qrbtest::PcmDescription(8000, 1, 0), &anchors, file), kResOk);
    const auto& trace = Faults::instance().trace();
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "HostMemory::NewHandle"), 0);
    EXPECT_EQ(file.bytes().size(), kHeaderBytes + 2 * kAnchorBytes);
}

// 0x80000000 is negative when taken as a signed 32-bit number, so the comparison with the
// one-mebibyte limit has to be unsigned. The conversion holds just one chunk of bytes, enough for
// the single read that precedes the failing write.
TEST_F(ExportTest, DataBeyondTwoGibibytesStillGetsABuffer) {
    conversion_->describe = [](SoundFormatRecord& d) {
        d.compressionType = kDecompressorClassId;
        d.dataSize = 0x80000000u;
    };
    conversion_->bytes.assign(1048576, 9);
    // Stop at the first data Write: the header's 19 pieces come first.
    Faults::instance().failCall(20, FaultKind::Fail, kResInjected, "HostStream::Write");
    RecordingFile file;
    EXPECT_EQ(writeQrb(qrbtest::PcmDescription(8000, 1, 2), nullptr, file), kResInjected);
    EXPECT_EQ(conversion_->readSizes, std::vector<std::uint32_t>{1048576});
}

// Names the operation and which of its calls fails, or the first failing call when everyCall is
// set. fileBytes is the file's length afterwards, which shows how far the export got.
struct FailureRow {
    const char* op;
    std::uint64_t nth;
    bool everyCall;
    KelResult expected;
    std::size_t fileBytes;
};

// The rows follow the order of the export. Write 9 fails after eight pieces of 4, leaving 32
// bytes; writes 20 to 23 are time and label of the two anchors, and 24 and 25 are the data chunks.
// An anchor is read completely before any of it is written, so a failing Get leaves the file at a
// whole number of anchors.
TEST_F(ExportTest, WriteQrbFailureRows) {
    const std::size_t header = kHeaderBytes;
    const std::size_t anchors = header + 2 * kAnchorBytes;
    const FailureRow rows[] = {
        {"HostCallback::CreateInstance", 1, false, kResInjected, 0},
        {"SoundServices::GetFormat", 1, false, kResInjected, 0},
        {"SoundServices::OpenConversionStream", 1, false, kResInjected, 0},
        {"SoundServices::CheckCompression", 1, false, kResInjected, 0},
        {"HostDict::Count", 1, false, kResInjected, 0},
        {"HostStream::Write", 1, false, kResInjected, 0},
        {"HostStream::Write", 9, false, kResInjected, 32},
        {"HostStream::Write", 15, false, kResInjected, 48},
        {"HostStream::Write", 19, false, kResInjected, 320},
        {"HostDict::GetEntry", 1, false, kResInjected, header},
        // "HostDict::Get" also counts GetEntry: entry, list, frame, label per anchor.
        {"HostDict::Get", 2, false, kResInjected, header},
        {"HostDict::Get", 3, false, kResInjected, header},
        {"HostDict::Get", 4, false, kResInjected, header},
        {"HostDict::Get", 5, false, kResInjected, header + kAnchorBytes},
        {"HostDict::Get", 6, false, kResInjected, header + kAnchorBytes},
        {"HostStream::Write", 20, false, kResInjected, header},
        {"HostStream::Write", 21, false, kResInjected, header + 4},
        {"HostCallback::QueryInterface", 1, false, kResInjected, anchors},
        {"HostMemory::NewHandle", 1, true, kResOutOfMemory, anchors},
        {"HostMemory::Lock", 1, false, kResOutOfMemory, anchors},
        {"HostStream::Read", 1, false, kResInjected, anchors},
        {"HostStream::Read", 2, false, kResInjected, anchors + 1500},
        {"HostStream::Write", 24, false, kResInjected, anchors},
        {"HostStream::Write", 25, false, kResInjected, anchors + 1500},
    };
    const std::vector<SourceAnchor> list{{100, "a"}, {200, "b"}};
    for (const FailureRow& row : rows) {
        conversion_->describe = [](SoundFormatRecord& d) {
            d.compressionType = kDecompressorClassId;
            d.dataSize = 3000;
        };
        conversion_->bytes = Ramp(3000);
        // Chunks of 1500 bytes: two reads.
        host().refuseHandlesAbove(1500);
        const auto arm = [&row] {
            // A single refused NewHandle would merely halve the buffer, so running out of memory
            // takes a refusal of each request from the nth on.
            if (row.everyCall)
                Faults::instance().failFrom(row.nth, FaultKind::Fail, kResInjected, row.op);
            else
                Faults::instance().failCall(row.nth, FaultKind::Fail, kResInjected, row.op);
            Faults::instance().record(true);
        };
        RecordingFile file;
        EXPECT_EQ(writeQrb(qrbtest::PcmDescription(8000, 1, 1500), &list, file, arm), row.expected)
            << row.op << " " << row.nth;
        // The trace is joined before the reset, so that the message of the size check can show
        // which calls were made.
        std::string trace;
        for (const auto& op : Faults::instance().trace()) trace += op + " ";
        Faults::instance().reset();
        EXPECT_EQ(file.bytes().size(), row.fileBytes) << row.op << " " << row.nth << ": " << trace;
        // The transfer buffer has to be freed on the failing paths as well, such as a failed Lock,
        // Read or data Write after the handle was granted.
        EXPECT_EQ(host().liveHandles(), 0u) << row.op;
    }
}

}  // namespace
