// Reading QRB headers: both generations, the two rejections, the description
// words, the loop scaling, the anchors and the order of host calls.
#include "header_reader_fixture.h"
#include "kel/ids.h"

namespace qrbtest {
namespace {

using hostkit::Faults;

// Bytes placed after the header. The reader reports them as dataSize, worked out from the end of
// the stream and the data offset.
constexpr std::size_t kDataBytes = 100;

// Leaves the other fields at the builder's defaults, so a test sets just the ones it is about.
QrbFileFields FieldsWithData() {
    QrbFileFields fields;
    fields.data = PatternBytes(kDataBytes);
    return fields;
}

// Hands over one reference, which the caller puts into a Held. The file bytes are built here, so
// later changes to fields do not reach the stream.
RecordingStream* NewStream(const QrbFileFields& fields) { return new RecordingStream(BuildQrbFile(fields)); }

TEST_F(HeaderReaderTest, Generation3FillsEveryWord) {
    QrbFileFields fields = FieldsWithData();
    fields.sampleRate = 44100;
    // 0x80000008 shifted right by 3 is 0x10000001; an arithmetic shift would carry the sign down
    // and give 0xF0000001.
    fields.bitRate = 0x80000008u;  // the shift is logical
    fields.carriedWord = 0xDEADBEEFu;
    fields.frameCount = 123456;
    fields.bytesPerSample = 0xFFFE;  // -2, sign-extended
    fields.channels = 3;
    Held<RecordingStream> stream(NewStream(fields));
    SoundFormatRecord d;
    ASSERT_EQ(read(stream.get(), nullptr, d), kResOk);

    // The 21 header reads add up to 324 bytes, so without anchors the data starts right where the
    // reading stopped.
    EXPECT_EQ(d.dataOffset, 324u);
    EXPECT_EQ(d.dataSize, kDataBytes);
    EXPECT_EQ(d.reserved, 0u);
    EXPECT_EQ(d.carriedWord, 0xDEADBEEFu);
    EXPECT_EQ(d.dataExtent, kDataBytes);
    // The one stored frame count fills two words, here the unsigned one and below it the signed
    // one.
    EXPECT_EQ(d.frameTotal, 123456u);
    EXPECT_EQ(d.frameCount, 123456);
    EXPECT_EQ(d.sampleRate, 44100);
    EXPECT_EQ(d.bytesPerSecond, 0x10000001u);
    EXPECT_TRUE(GuidIsNull(d.compressionType));
    EXPECT_EQ(d.bitsPerSample, 0);
    EXPECT_EQ(d.bytesPerSample, -2);
    EXPECT_EQ(d.channels, 3);
    // Bytes per sample times channels, -2 * 3, with the sign kept.
    EXPECT_EQ(d.bytesPerFrame, -6);
    EXPECT_EQ(d.sampleType, kAgentClassId);
    EXPECT_EQ(d.savedDataSize, kDataBytes);
    EXPECT_EQ(d.savedLoopStartMs, 0u);
    EXPECT_EQ(d.savedLoopEndMs, 0u);
    EXPECT_EQ(d.loopStartBytes, 0u);
    EXPECT_EQ(d.loopStartFrames, 0u);
    EXPECT_EQ(d.loopEndBytes, 0u);
    EXPECT_EQ(d.loopEndFrames, 0u);
    for (std::uint32_t word : d.privateRest) EXPECT_EQ(word, 0u);

    EXPECT_EQ(stream->widths, Generation3Widths());
    EXPECT_EQ(stream->position(), 324u);
}

// One file per row, with the version, header length and anchor count varied. The row gives the
// result, where the data starts and how many reads it took.
struct GenerationCase {
    const char* name;
    std::uint32_t version;
    // Empty leaves the length to the builder; a value is stored as given, even when it does not
    // fit the version or the anchor table.
    std::optional<std::uint32_t> headerLength;
    std::size_t anchors;
    KelResult result;
    std::uint32_t dataOffset;  // also where the stream ends
    // Ten for the old generation, 21 for the new one, and two more for each anchor delivered.
    std::size_t reads;         // Read calls made
};

// Versions below 3 are the old generation and 3 and above the new one. The comparison is unsigned,
// or 0xFFFFFFFF would count as -1 and be read as old. The data starts 4 bytes past the stored
// length: 500 gives 504, and 320 gives 324 even though two anchors were read beyond that point, so
// the final seek may also go backwards.
static const GenerationCase kGenerationCases[] = {
    {"version 0", 0, std::nullopt, 0, kResOk, 40, 10},
    {"version 2", 2, std::nullopt, 0, kResOk, 40, 10},
    {"version 2 with length 40", 2, 40u, 0, kResInvalidFile, 0, 10},
    {"version 1 with length 320", 1, 320u, 0, kResInvalidFile, 0, 10},
    {"version 3", 3, std::nullopt, 0, kResOk, 324, 21},
    {"version 7", 7, std::nullopt, 0, kResOk, 324, 21},
    {"version 0xFFFFFFFF", 0xFFFFFFFFu, std::nullopt, 0, kResOk, 324, 21},
    {"two anchors", 3, std::nullopt, 2, kResOk, 396, 25},
    // The length is taken as it stands, whatever the anchor count says.
    {"length beyond the table", 3, 500u, 1, kResOk, 504, 23},
    {"length inside the table", 3, 320u, 2, kResOk, 324, 25},
};

TEST_F(HeaderReaderTest, GenerationsAndHeaderLengths) {
    for (const GenerationCase& c : kGenerationCases) {
        SCOPED_TRACE(c.name);
        QrbFileFields fields;
        fields.version = c.version;
        fields.headerLength = c.headerLength;
        for (std::size_t i = 0; i < c.anchors; ++i) fields.anchors.push_back({static_cast<std::uint32_t>(i), "a"});
        // Long enough that the largest offset in the table, 504, still lies inside the file.
        fields.data = PatternBytes(600);
        const std::uint32_t fileBytes = static_cast<std::uint32_t>(BuildQrbFile(fields).size());
        Held<RecordingStream> stream(NewStream(fields));
        Held<RecordingAnchors> anchors(new RecordingAnchors());
        SoundFormatRecord d;
        EXPECT_EQ(read(stream.get(), anchors.get(), d), c.result);
        EXPECT_EQ(stream->widths.size(), c.reads);
        // A rejected file leaves no offset or position to check. The rejection comes before the
        // description is written and before the receptor is called.
        if (c.result != kResOk) {
            EXPECT_TRUE(IsUntouched(d));
            EXPECT_EQ(anchors->begins, 0);
            continue;
        }
        EXPECT_EQ(d.dataOffset, c.dataOffset);
        // The size runs from the data offset to the end of the stream, so a stored length that is
        // too long or too short changes it as well.
        EXPECT_EQ(d.dataSize, fileBytes - c.dataOffset);
        EXPECT_EQ(stream->position(), c.dataOffset);
        EXPECT_EQ(anchors->received().size(), c.anchors);
        // EndAnchors comes once however many anchors there are, and not at all when the table is
        // empty.
        EXPECT_EQ(anchors->ends, c.anchors > 0 ? 1 : 0);
    }
}

TEST_F(HeaderReaderTest, Version7ReadsLikeVersion3) {
    QrbFileFields fields = FieldsWithData();
    // A loop point and an anchor make the comparison cover the scaling and the table too, not just
    // the plain words.
    fields.loopStartMs = 5000;
    fields.anchors = {{1000, "one"}};
    Held<RecordingStream> three(NewStream(fields));
    fields.version = 7;
    Held<RecordingStream> seven(NewStream(fields));
    Held<RecordingAnchors> anchors3(new RecordingAnchors());
    Held<RecordingAnchors> anchors7(new RecordingAnchors());
    SoundFormatRecord d3, d7;
    ASSERT_EQ(read(three.get(), anchors3.get(), d3), kResOk);
    ASSERT_EQ(read(seven.get(), anchors7.get(), d7), kResOk);
    // Both records started from the same fill pattern, so comparing raw bytes is valid even for
    // padding.
    EXPECT_EQ(std::memcmp(&d3, &d7, sizeof d3), 0);
    EXPECT_EQ(three->widths, seven->widths);
    ASSERT_EQ(anchors7->received().size(), 1u);
    EXPECT_EQ(anchors7->received()[0].label, "one");
}

TEST_F(HeaderReaderTest, TagMustBeZothInOrder) {
    // The right letters reversed, in lower case, with the last one missing, and no tag at all: the
    // four bytes must match exactly and in file order.
    static const std::array<std::uint8_t, 4> kBadTags[] = {
        {'H', 'T', 'O', 'Z'}, {'z', 'o', 't', 'h'}, {'Z', 'O', 'T', 0}, {0, 0, 0, 0}};
    for (const auto& tag : kBadTags) {
        QrbFileFields fields = FieldsWithData();
        fields.tag = tag;
        Held<RecordingStream> stream(NewStream(fields));
        Held<RecordingAnchors> anchors(new RecordingAnchors());
        SoundFormatRecord d;
        EXPECT_EQ(read(stream.get(), anchors.get(), d), kResInvalidFile);
        EXPECT_TRUE(IsUntouched(d));
        // Nothing read past the tag.
        EXPECT_EQ(stream->position(), 40u);
        // Ten reads common to both generations, 36 bytes in all, then the 4-byte tag. That is also
        // why the position stays at 40, with no seek after a rejection.
        EXPECT_EQ(stream->widths.size(), 11u);
        EXPECT_EQ(anchors->begins, 0);
    }
}

TEST_F(HeaderReaderTest, OldGenerationDeliversNoAnchors) {
    QrbFileFields fields = FieldsWithData();
    fields.version = 2;
    Held<RecordingStream> stream(NewStream(fields));
    Held<RecordingAnchors> anchors(new RecordingAnchors());
    SoundFormatRecord d;
    ASSERT_EQ(read(stream.get(), anchors.get(), d), kResOk);
    EXPECT_EQ(d.dataOffset, 40u);
    EXPECT_EQ(d.dataSize, kDataBytes);
    // The old header's ten reads cover 36 bytes; the final seek moves the stream on to the data at
    // 40.
    EXPECT_EQ(stream->position(), 40u);
    EXPECT_EQ(stream->widths, OldGenerationWidths());
    // The counters never go below zero, so a zero sum means that none of the three methods was
    // called.
    EXPECT_EQ(anchors->begins + anchors->puts + anchors->ends, 0);
}

// One loop point per row. In the worked example 5000 ms * 22050 / 1000 is 110250; times 80000 data
// bytes over 441000 frames that gives 20000, and times the 2-byte frame 40000 bytes.
struct LoopCase {
    const char* name;
    std::uint32_t sampleRate;
    std::uint32_t storedMs;
    std::int32_t frameCount;
    // The stored milliseconds as the description keeps them. They are not scaled, so they survive
    // a frame count of 0; a stored -1 is kept as 0.
    std::uint32_t savedMs;
    // Signed results held in unsigned words: the row with -2 works out to -8, which is 0xFFFFFFF8,
    // and a negative frame count gives -20000. A frame count of 0 yields 0 instead of a division
    // by zero.
    std::uint32_t frames;
    std::uint32_t bytes;
};

// 80000 data bytes, 2-byte frames.
static const LoopCase kLoopCases[] = {
    {"the worked example", 22050, 5000, 441000, 5000, 20000, 40000},
    {"-1 means none", 22050, 0xFFFFFFFFu, 441000, 0, 0, 0},
    {"0 means none", 22050, 0, 441000, 0, 0, 0},
    {"-2 is used as it stands", 22050, 0xFFFFFFFEu, 441000, 0xFFFFFFFEu, 0xFFFFFFF8u, 0xFFFFFFF0u},
    {"frame count 0", 22050, 5000, 0, 5000, 0, 0},
    {"negative frame count", 22050, 5000, -441000, 5000, 0xFFFFFFFFu - 20000 + 1, 0xFFFFFFFFu - 40000 + 1},
    // Products far beyond the 64-bit range give 0, not undefined behaviour.
    {"beyond 64 bits", 0x7FFFFFFFu, 0x7FFFFFFFu, 1, 0x7FFFFFFFu, 0, 0},
};

TEST_F(HeaderReaderTest, LoopPointsScaleIntoTheData) {
    for (const LoopCase& c : kLoopCases) {
        SCOPED_TRACE(c.name);
        QrbFileFields fields;
        fields.sampleRate = c.sampleRate;
        fields.frameCount = static_cast<std::uint32_t>(c.frameCount);
        fields.bytesPerSample = 2;
        fields.channels = 1;
        // Start and end get the same value, so each row checks that both are scaled by the same
        // rule.
        fields.loopStartMs = c.storedMs;
        fields.loopEndMs = c.storedMs;
        // Zeros will do, because the header reader uses the amount of data and not its content.
        fields.data.assign(80000, 0);
        Held<RecordingStream> stream(NewStream(fields));
        SoundFormatRecord d;
        ASSERT_EQ(read(stream.get(), nullptr, d), kResOk);
        EXPECT_EQ(d.savedLoopStartMs, c.savedMs);
        EXPECT_EQ(d.savedLoopEndMs, c.savedMs);
        EXPECT_EQ(d.loopStartFrames, c.frames);
        EXPECT_EQ(d.loopEndFrames, c.frames);
        EXPECT_EQ(d.loopStartBytes, c.bytes);
        EXPECT_EQ(d.loopEndBytes, c.bytes);
        EXPECT_EQ(d.dataSize, 80000u);
        EXPECT_EQ(d.savedDataSize, 80000u);
        EXPECT_EQ(d.frameCount, c.frameCount);
        EXPECT_EQ(d.bytesPerFrame, 2);
    }
}

TEST_F(HeaderReaderTest, LoopStartAndEndAreIndependent) {
    QrbFileFields fields;
    fields.sampleRate = 22050;
    fields.frameCount = 441000;
    // -1 in the start must clear the start words and leave the end alone. The end repeats the
    // worked example, with the builder's default sample size and channels making the 2-byte frame.
    fields.loopStartMs = 0xFFFFFFFFu;
    fields.loopEndMs = 5000;
    fields.data.assign(80000, 0);
    Held<RecordingStream> stream(NewStream(fields));
    SoundFormatRecord d;
    ASSERT_EQ(read(stream.get(), nullptr, d), kResOk);
    EXPECT_EQ(d.loopStartFrames, 0u);
    EXPECT_EQ(d.loopStartBytes, 0u);
    EXPECT_EQ(d.savedLoopStartMs, 0u);
    EXPECT_EQ(d.loopEndFrames, 20000u);
    EXPECT_EQ(d.loopEndBytes, 40000u);
    EXPECT_EQ(d.savedLoopEndMs, 5000u);
}

// One anchor per row, with the time and label as stored and the frame and label expected in the
// dictionary.
struct AnchorCase {
    const char* name;
    std::uint32_t sampleRate;
    std::uint32_t timeMs;
    // A std::string with an explicit length, so that a row can store a NUL and further bytes
    // behind it.
    std::string storedLabel;
    // Time times rate over 1000, cut to a whole frame: 68027 * 44100 / 1000 is 2999990.7 and gives
    // 2999990. That product no longer fits a signed 32-bit word. For the largest time the quotient
    // is 189408057709, whose low 32 bits are 429496685.
    std::int32_t frame;
    std::string label;
};

// A label that fills all 32 bytes has no terminator, so the reader has to stop at the field's end
// by itself, while a shorter one ends at its first NUL.
static const AnchorCase kAnchorCases[] = {
    {"1000 ms at 22050 Hz", 22050, 1000, "intro", 22050, "intro"},
    {"68027 ms at 44100 Hz", 44100, 68027, "late", 2999990, "late"},
    {"32-byte label without terminator", 22050, 0, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", 0,
     "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"},
    {"label ends at the first NUL", 22050, 0, std::string("ab\0cd", 5), 0, "ab"},
    {"empty label", 22050, 0, "", 0, ""},
    // timeMs is unsigned; the frame keeps the low 32 bits.
    {"largest time", 44100, 0xFFFFFFFFu, "x", 429496685, "x"},
    {"negative rate", 0xFFFFFFFFu, 1000, "x", -1, "x"},
};

TEST_F(HeaderReaderTest, AnchorsBecomeDictionaries) {
    for (const AnchorCase& c : kAnchorCases) {
        SCOPED_TRACE(c.name);
        QrbFileFields fields = FieldsWithData();
        fields.sampleRate = c.sampleRate;
        fields.anchors = {{c.timeMs, c.storedLabel}};
        Held<RecordingStream> stream(NewStream(fields));
        Held<RecordingAnchors> anchors(new RecordingAnchors());
        SoundFormatRecord d;
        ASSERT_EQ(read(stream.get(), anchors.get(), d), kResOk);
        const auto received = anchors->received();
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].frame, c.frame);
        EXPECT_EQ(received[0].label, c.label);
        // The frame start and the label, and nothing else.
        EXPECT_EQ(received[0].entries, 2u);
        EXPECT_EQ(received[0].frameType, kDictTypeInt32);
        EXPECT_EQ(received[0].frameBytes, 4u);
        EXPECT_EQ(received[0].labelType, kDictTypeText);
        // Only the receptor's own reference keeps the dictionary.
        EXPECT_EQ(static_cast<hostkit::Dict*>(anchors->kept[0])->refCount(), 1u);
    }
}

TEST_F(HeaderReaderTest, AnchorsArriveInFileOrderBetweenBeginAndEnd) {
    QrbFileFields fields = FieldsWithData();
    fields.anchors = {{1000, "one"}, {2000, "two"}, {3000, "three"}};
    Held<RecordingStream> stream(NewStream(fields));
    Held<RecordingAnchors> anchors(new RecordingAnchors());
    anchors->endResult = hostkit::kResInjected;  // ignored
    SoundFormatRecord d;
    ASSERT_EQ(read(stream.get(), anchors.get(), d), kResOk);
    EXPECT_EQ(anchors->begins, 1);
    // The receptor compares the two addresses and reads the word during the call, so this also
    // fails if equal zeros come from two different variables.
    EXPECT_TRUE(anchors->beginSharedZero) << "BeginAnchors takes two pointers to one zero word";
    EXPECT_EQ(anchors->ends, 1);
    const auto received = anchors->received();
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0].label, "one");
    EXPECT_EQ(received[1].label, "two");
    EXPECT_EQ(received[2].label, "three");
    // 3000 ms at the default rate of 22050 Hz.
    EXPECT_EQ(received[2].frame, 66150);
    // An anchor takes 36 bytes in the table, 4 for the time and 32 for the label, so three of them
    // move the data from 324 to 432.
    EXPECT_EQ(d.dataOffset, 324u + 3 * 36);
    EXPECT_EQ(stream->position(), d.dataOffset);
}

TEST_F(HeaderReaderTest, WithoutReceptorTheTableIsNotRead) {
    QrbFileFields fields = FieldsWithData();
    fields.anchors = {{1000, "one"}, {2000, "two"}, {3000, "three"}};
    Held<RecordingStream> stream(NewStream(fields));
    SoundFormatRecord d;
    ASSERT_EQ(read(stream.get(), nullptr, d), kResOk);
    // The same reads as for a file without anchors. The 108 bytes of the table are passed over by
    // the final seek, which is why the offset below still counts them.
    EXPECT_EQ(stream->widths, Generation3Widths());
    EXPECT_EQ(d.dataOffset, 432u);
    EXPECT_EQ(stream->position(), 432u);
    EXPECT_EQ(d.dataSize, kDataBytes);
}

TEST_F(HeaderReaderTest, NoAnchorsMeansNoAnchorCalls) {
    Held<RecordingStream> stream(NewStream(FieldsWithData()));
    Held<RecordingAnchors> anchors(new RecordingAnchors());
    SoundFormatRecord d;
    ASSERT_EQ(read(stream.get(), anchors.get(), d), kResOk);
    // An empty table does not even lead to a BeginAnchors and EndAnchors pair.
    EXPECT_EQ(anchors->begins + anchors->puts + anchors->ends, 0);
}

TEST_F(HeaderReaderTest, ReadWidthsIncludeEachAnchor) {
    QrbFileFields fields = FieldsWithData();
    fields.anchors = {{1, "a"}, {2, "b"}};
    Held<RecordingStream> stream(NewStream(fields));
    Held<RecordingAnchors> anchors(new RecordingAnchors());
    SoundFormatRecord d;
    ASSERT_EQ(read(stream.get(), anchors.get(), d), kResOk);
    // Time and label are two separate reads per anchor, and the table follows the header directly
    // with no read in between.
    std::vector<std::uint32_t> expected = Generation3Widths();
    for (int i = 0; i < 2; ++i) {
        expected.push_back(kAnchorTimeWidth);
        expected.push_back(kAnchorLabelWidth);
    }
    EXPECT_EQ(stream->widths, expected);
}

TEST_F(HeaderReaderTest, HostCallsComeInOrder) {
    QrbFileFields fields = FieldsWithData();
    fields.anchors = {{1000, "one"}, {2000, "two"}};
    Held<RecordingStream> stream(NewStream(fields));
    Held<RecordingAnchors> anchors(new RecordingAnchors());
    // Switched on after the stream and the receptor exist, so the trace holds just what the read
    // itself does.
    Faults::instance().record(true);
    SoundFormatRecord d;
    ASSERT_EQ(read(stream.get(), anchors.get(), d), kResOk);
    std::vector<std::string> expected(Generation3Widths().size(), "HostStream::Read");
    for (const char* op : {"HostStream::GetEnd", "HostCallback::CreateInstance", "SoundServices::PrepareDescription",
                           kBeginAnchorsOp})
        expected.emplace_back(op);
    for (int i = 0; i < 2; ++i) {
        // Both reads come before the dictionary is made, so a failing read leaves no half-built
        // dictionary for that anchor.
        for (const char* op : {"HostStream::Read", "HostStream::Read", "SoundServices::NewDictionary",
                               "HostDict::Put", "HostDict::Put", kPutAnchorOp})
            expected.emplace_back(op);
    }
    expected.emplace_back(kEndAnchorsOp);
    expected.emplace_back("HostStream::SetPosition");
    expected.emplace_back(kReleasedStream);
    // Compares the complete trace, so an extra, missing or moved host call fails here. Releases of
    // dictionaries and sound services are not noted in this test, because it uses the host's plain
    // callback.
    EXPECT_EQ(Faults::instance().trace(), expected);
}

// Names a call to fail and the order of the calls and releases that must be seen around it.
struct ReleaseCase {
    const char* name;
    const char* failing;  // operation to fail, or null
    std::uint64_t nth;
    // Holds the operations listed in kShown plus the release notes; other calls are filtered out
    // before the comparison.
    std::vector<std::string> order;
};

// Each dictionary goes right after its delivery; on the way out the sound
// services go first, then a dictionary not yet released, the stream last.
static const ReleaseCase kReleaseCases[] = {
    {"success",
     nullptr,
     0,
     {"SoundServices::NewDictionary", kPutAnchorOp, kReleasedDict, "SoundServices::NewDictionary", kPutAnchorOp,
      kReleasedDict, kEndAnchorsOp, "HostStream::SetPosition", kReleasedServices, kReleasedStream}},
    {"label entry fails",
     "HostDict::Put",
     2,
     {"SoundServices::NewDictionary", kEndAnchorsOp, kReleasedServices, kReleasedDict, kReleasedStream}},
    {"PutAnchor fails",
     kPutAnchorOp,
     1,
     {"SoundServices::NewDictionary", kPutAnchorOp, kEndAnchorsOp, kReleasedServices, kReleasedDict,
      kReleasedStream}},
    {"PrepareDescription fails", "SoundServices::PrepareDescription", 1, {kReleasedServices, kReleasedStream}},
};

TEST_F(HeaderReaderTest, ReleasesComeInOrder) {
    QrbFileFields fields = FieldsWithData();
    fields.anchors = {{1000, "one"}, {2000, "two"}};
    static const char* const kShown[] = {"SoundServices::NewDictionary", kPutAnchorOp, kEndAnchorsOp,
                                         "HostStream::SetPosition"};
    // Stands between the reader and the host's callback so that releases of sound services and
    // dictionaries appear in the trace as well. It is held outside the runs because they all share
    // it.
    Held<LoggedCallback> callback(new LoggedCallback(host_.callback()));
    KelClassObjectHeader logged{};
    logged.callback = callback.get();
    logged.allocator = host_.allocator();
    // The receptor keeps nothing, so each dictionary dies with the reader's release.
    auto run = [&](std::uint64_t failAt, std::vector<std::string>& trace) {
        Held<RecordingStream> stream(NewStream(fields));
        Held<RecordingAnchors> anchors(new RecordingAnchors());
        anchors->keep = false;
        // Without an operation name the fault counts every checkpoint, so failAt is a place in the
        // whole trace. Zero means a run without a failure.
        if (failAt != 0) Faults::instance().failCall(failAt, hostkit::FaultKind::Fail, hostkit::kResInjected);
        Faults::instance().record(true);
        SoundFormatRecord d = UntouchedDescription();
        // Called directly because the fixture's read() would pass its own class object, which has
        // the plain callback.
        const KelResult r = ReadQrbHeader(reinterpret_cast<IKelUnknown*>(&logged), stream.get(), anchors.get(), &d);
        // Copied before the reset and before the receptor and stream go out of scope, so their own
        // clean-up is not part of the trace.
        trace = Faults::instance().trace();
        Faults::instance().reset();
        return r;
    };
    std::vector<std::string> all;
    // The trace of a successful read serves as the map for finding the calls to fail. It holds for
    // the later runs because a run with a fault does the same up to the failing call.
    ASSERT_EQ(run(0, all), kResOk);

    for (const ReleaseCase& c : kReleaseCases) {
        SCOPED_TRACE(c.name);
        // The failing call's place among all checkpoints of a successful read.
        std::uint64_t failAt = 0;
        for (std::size_t i = 0, seen = 0; c.failing != nullptr && i < all.size(); ++i) {
            if (all[i] == c.failing && ++seen == c.nth) {
                // The trace is indexed from 0 but failCall counts from 1.
                failAt = i + 1;
                break;
            }
        }
        // A call that was not found would leave failAt at 0 and quietly turn the row into a
        // successful run.
        ASSERT_TRUE(c.failing == nullptr || failAt != 0);
        std::vector<std::string> trace;
        EXPECT_EQ(run(failAt, trace), c.failing != nullptr ? hostkit::kResInjected : kResOk);
        std::vector<std::string> order;
        for (const std::string& op : trace) {
            bool shown = IsReleaseNote(op);
            for (const char* name : kShown) shown = shown || op == name;
            if (shown) order.push_back(op);
        }
        EXPECT_EQ(order, c.order);
    }
}

TEST_F(HeaderReaderTest, StreamIsReleasedLast) {
    QrbFileFields fields = FieldsWithData();
    fields.anchors = {{1000, "one"}};
    Held<RecordingStream> stream(NewStream(fields));
    SoundFormatRecord d;
    ASSERT_EQ(read(stream.get(), nullptr, d), kResOk);
    // When the reader let go of the stream, only the stream itself was alive.
    ASSERT_EQ(stream->aliveAtRelease.size(), 1u);
    EXPECT_EQ(stream->aliveAtRelease[0].rfind("MemoryStream", 0), 0u);
}

TEST_F(HeaderReaderTest, NullArgumentsAreRefused) {
    Held<RecordingStream> stream(NewStream(FieldsWithData()));
    SoundFormatRecord d = UntouchedDescription();
    // A null receptor is allowed and is passed in all three calls; what is refused is a null
    // stream, description or class object.
    EXPECT_EQ(ReadQrbHeader(classObject(), nullptr, nullptr, &d), kResBadParameter);
    EXPECT_EQ(ReadQrbHeader(classObject(), stream.get(), nullptr, nullptr), kResBadParameter);
    EXPECT_EQ(ReadQrbHeader(nullptr, stream.get(), nullptr, &d), kResBadParameter);
    EXPECT_TRUE(IsUntouched(d));
    // The check comes before any work: nothing was read and no reference to the stream was kept.
    EXPECT_TRUE(stream->widths.empty());
    EXPECT_EQ(stream->refCount(), 1u);
}

}  // namespace
}  // namespace qrbtest
