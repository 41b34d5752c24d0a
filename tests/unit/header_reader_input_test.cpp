// Bad input never crashes: headers cut anywhere, odd field values, anchor
// counts far beyond the file.
#include "header_reader_fixture.h"

namespace qrbtest {
namespace {

// Must equal the number of anchors CutAtEveryLength gives its version 3 file; the ASSERT on the
// whole size stops the test if the two drift apart.
constexpr std::size_t kCutAnchors = 2;

// Neither file has sound data, so the uncut file ends exactly at its data offset: 40 bytes for
// version 2, 324 + 2 * 36 = 396 for version 3. The last cut is therefore the one length that
// succeeds.
TEST_F(HeaderReaderTest, CutAtEveryLength) {
    for (std::uint32_t version : {2u, 3u}) {
        QrbFileFields fields;
        fields.version = version;
        if (version == 3) fields.anchors = {{1000, "one"}, {2000, "two"}};
        const std::vector<std::uint8_t> whole = BuildQrbFile(fields);
        // The old generation's ten reads take 36 bytes, four short of its data offset, so cuts of
        // 36 to 39 bytes pass the header reads and fail at the seek.
        const std::size_t headerEnd = version == 3 ? kBuiltHeaderBytes : kBuiltOldHeaderBytes;
        const std::size_t dataOffset = version == 3 ? kBuiltHeaderBytes + kCutAnchors * kBuiltAnchorBytes : 40;
        ASSERT_EQ(whole.size(), dataOffset);
        for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
            SCOPED_TRACE("version " + std::to_string(version) + " cut at " + std::to_string(cut));
            Held<RecordingStream> stream(new RecordingStream({whole.begin(), whole.begin() + cut}));
            Held<RecordingAnchors> anchors(new RecordingAnchors());
            SoundFormatRecord d;
            const KelResult r = read(stream.get(), anchors.get(), d);
            if (cut < headerEnd) {
                // A header read comes up short: the stream's own code.
                EXPECT_EQ(r, kResEndOfData);
                // The description is filled after the last header read, so a short header must
                // leave the fill pattern alone and not reach the receptor.
                EXPECT_TRUE(IsUntouched(d));
                EXPECT_EQ(anchors->begins, 0);
                continue;
            }
            EXPECT_EQ(d.dataOffset, dataOffset);
            // For a cut before the data the difference wraps: version 3 cut at 360 gives 360 - 396
            // = 0xFFFFFFDC. The description is filled even though the read then fails.
            EXPECT_EQ(d.dataSize, static_cast<std::uint32_t>(cut - dataOffset));
            if (cut < dataOffset) {
                // Inside the anchor table, or before the old generation's data:
                // an anchor read or the final seek fails.
                EXPECT_EQ(r, kResEndOfData);
                // Whole entries before the cut are still delivered: a cut at 359 gives (359 - 324)
                // / 36 = 0, a cut at 360 gives 1. For version 2 the quotient is 0.
                EXPECT_EQ(anchors->kept.size(), (cut - headerEnd) / kBuiltAnchorBytes);
            } else {
                EXPECT_EQ(r, kResOk);
                EXPECT_EQ(stream->position(), dataOffset);
            }
            EXPECT_EQ(anchors->ends, anchors->begins);
        }
    }
}

// The count is not checked against the file size; the loop runs until a read fails. EndAnchors
// must still be called then, and the final seek is not reached.
TEST_F(HeaderReaderTest, HugeAnchorCountOnShortFileEndsAtTheStream) {
    QrbFileFields fields;
    fields.anchors = {{1000, "only"}};
    fields.anchorCount = 0xFFFFFFFFu;
    Held<RecordingStream> stream(new RecordingStream(BuildQrbFile(fields)));
    Held<RecordingAnchors> anchors(new RecordingAnchors());
    SoundFormatRecord d;
    EXPECT_EQ(read(stream.get(), anchors.get(), d), kResEndOfData);
    ASSERT_EQ(anchors->kept.size(), 1u);
    EXPECT_EQ(anchors->received()[0].label, "only");
    EXPECT_EQ(anchors->ends, 1);
    // The header, one whole entry, then the read that came up empty.
    EXPECT_EQ(stream->widths.size(), Generation3Widths().size() + 3);
    EXPECT_EQ(stream->seeks(), 0);
}

// The builder takes the header length from the empty anchor list, not from anchorCount, so the
// data offset stays 324 and the 10 data bytes are found.
TEST_F(HeaderReaderTest, HugeAnchorCountWithoutReceptorIsIgnored) {
    QrbFileFields fields;
    fields.anchorCount = 0xFFFFFFFFu;
    fields.data = PatternBytes(10);
    Held<RecordingStream> stream(new RecordingStream(BuildQrbFile(fields)));
    SoundFormatRecord d;
    EXPECT_EQ(read(stream.get(), nullptr, d), kResOk);
    EXPECT_EQ(d.dataSize, 10u);
}

struct OddHeader {
    const char* name;
    void (*apply)(QrbFileFields&);
};

// Field values no writer would produce; none is validated beyond the two
// header checks, and none may crash.
static const OddHeader kOddHeaders[] = {
    {"every word all ones",
     [](QrbFileFields& s) {
         s.sampleRate = s.bitRate = s.carriedWord = s.frameCount = 0xFFFFFFFFu;
         // This is -2 and not -1, because -1 means no loop point and would skip the scaling.
         s.loopStartMs = s.loopEndMs = 0xFFFFFFFEu;
         s.bytesPerSample = s.channels = 0xFFFF;
     }},
    {"extreme signed values",
     [](QrbFileFields& s) {
         s.sampleRate = 0x80000000u;
         s.frameCount = 0x80000000u;
         s.loopStartMs = 0x7FFFFFFFu;
         s.loopEndMs = 0x80000000u;
         // As a signed 16-bit value 0x8000 is -32768; the product of the two is 2^30, which still
         // fits bytesPerFrame.
         s.bytesPerSample = s.channels = 0x8000;
     }},
    {"rate and sizes zero",
     [](QrbFileFields& s) {
         s.sampleRate = 0;
         s.frameCount = 0;
         s.bytesPerSample = s.channels = 0;
         // A loop start other than 0 or -1 makes the reader scale with a zero rate and a zero
         // frame count.
         s.loopStartMs = 1;
     }},
    {"header length all ones",
     [](QrbFileFields& s) { s.headerLength = 0xFFFFFFFFu; }},
    {"header length 0", [](QrbFileFields& s) { s.headerLength = 0u; }},
    {"notice without terminator, reserved and codec set",
     [](QrbFileFields& s) {
         s.notice.assign(300, 'n');
         s.reserved.fill(0xFF);
         s.codecClassId = {0xFFFFFFFFu, 0xFFFF, 0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
     }},
    {"anchors with odd labels and times",
     [](QrbFileFields& s) {
         s.sampleRate = 0x7FFFFFFFu;
         s.anchors = {{0xFFFFFFFFu, std::string(40, '\xFF')}, {0, std::string(32, '\0')}};
     }},
};

TEST_F(HeaderReaderTest, OddFieldValuesNeverCrash) {
    for (const OddHeader& odd : kOddHeaders) {
        SCOPED_TRACE(odd.name);
        QrbFileFields fields;
        fields.data = PatternBytes(64);
        odd.apply(fields);
        const std::vector<std::uint8_t> file = BuildQrbFile(fields);
        Held<RecordingStream> stream(new RecordingStream(file));
        Held<RecordingAnchors> anchors(new RecordingAnchors());
        SoundFormatRecord d;
        const KelResult r = read(stream.get(), anchors.get(), d);
        EXPECT_FALSE(IsUntouched(d)) << "the header itself is whole";
        const std::uint32_t length = fields.headerLength.value_or(
            static_cast<std::uint32_t>(kBuiltHeaderBytes - 4 + kBuiltAnchorBytes * fields.anchors.size()));
        // The sum wraps in 32 bits: a length of 0xFFFFFFFF gives offset 3, which lies inside the
        // file, so that read succeeds. A length of 0 gives 4.
        EXPECT_EQ(d.dataOffset, length + 4u);
        EXPECT_EQ(d.dataSize, static_cast<std::uint32_t>(file.size()) - d.dataOffset);
        EXPECT_EQ(d.bytesPerFrame, static_cast<std::int16_t>(fields.bytesPerSample) *
                                       static_cast<std::int16_t>(fields.channels));
        // Only a seek beyond the end may fail.
        if (d.dataOffset <= file.size()) {
            EXPECT_EQ(r, kResOk);
            EXPECT_EQ(stream->position(), d.dataOffset);
        } else {
            EXPECT_EQ(r, kResEndOfData);
        }
        EXPECT_EQ(anchors->kept.size(), fields.anchors.size());
    }
}

}  // namespace
}  // namespace qrbtest
