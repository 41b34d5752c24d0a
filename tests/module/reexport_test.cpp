// A QRB file exported again through the writer with the module's own reader
// as its source: the data byte for byte, the anchors and the loop points in
// milliseconds; and the data stream a receptor keeps, read after the import.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostkit/core/host_receptors.h"
#include "kel/ids.h"
#include "kel/module_interfaces.h"
#include "kel/ref.h"
#include "tests/support/import_session.h"
#include "tests/support/qrb_builder.h"
#include "tests/support/qrb_builder_import.h"
#include "tests/support/session_fixture.h"

namespace {

using qrbtest::QrbAnchorFields;
using qrbtest::QrbFileFields;
using qrbtest::SessionTest;

// The same 32 bits as a stored -1. An exported file holds this value in each loop field that has
// no point, including the case whose source file held 0 in both fields.
constexpr std::uint32_t kNoLoop = 0xFFFFFFFFu;
constexpr std::size_t kDataBytes = 5000;

// Each of the three high bytes is widened to 32 unsigned bits before its shift, because a plain
// byte would be promoted to int and a shift by 24 could reach the sign bit. Bytes 01 02 03 04 give
// 0x01020304. Nothing checks the range here, so the caller must know that four bytes follow `at`.
std::uint32_t Be32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// The written loop fields are kept apart from the source's because they can differ: a pair of
// zeros comes back as kNoLoop twice.
struct ReexportCase {
    const char* name;
    std::uint32_t version;
    std::uint32_t sampleRate;
    std::uint32_t loopStartMs, loopEndMs;
    std::vector<QrbAnchorFields> anchors;
    // The loop fields the new file holds.
    std::uint32_t writtenStart, writtenEnd;
};

// The third label fills its 32-byte field with no room for a closing zero, and \xE9 is a byte
// beyond ASCII that must pass unchanged. The sample rates must differ between rows, since the
// output file is named after the rate.
const ReexportCase kCases[] = {
    {"loop of the description example", 3, 22050, 5000, 10000,
     {{0, "intro"}, {1000, "caf\xE9"}, {2500, "a label of exactly thirty-two ch"}}, 5000, 10000},
    {"no loop, stored as -1", 3, 44100, kNoLoop, kNoLoop, {{60000, "late"}}, kNoLoop, kNoLoop},
    {"no loop, stored as 0", 3, 8000, 0, 0, {}, kNoLoop, kNoLoop},
    {"loop end alone", 3, 32000, kNoLoop, 1234, {}, kNoLoop, 1234},
    {"old generation with a loop", 2, 11025, 250, 19999, {}, 250, 19999},
};

class ReexportTest : public SessionTest {};

TEST_F(ReexportTest, TheReaderAsTheWritersSourceKeepsDataAnchorsAndLoopPoints) {
    for (const ReexportCase& c : kCases) {
        SCOPED_TRACE(c.name);
        QrbFileFields fields;
        fields.version = c.version;
        fields.sampleRate = c.sampleRate;
        fields.bitRate = 96000;
        // Four different bytes, so a change of byte order or a mix-up with a neighbouring field
        // would show.
        fields.carriedWord = 0x01020304;
        // Twenty seconds of sound at any rate, which keeps the largest loop end, 19999 ms, inside
        // it. The anchor at 60000 ms lies past the end and is expected in the new file all the
        // same.
        fields.frameCount = c.sampleRate * 20;
        fields.loopStartMs = c.loopStartMs;
        fields.loopEndMs = c.loopEndMs;
        fields.channels = 2;
        fields.anchors = c.anchors;
        fields.data = qrbtest::PatternBytes(kDataBytes, 3);
        const std::string in = qrbtest::ScratchFile("in.qrb", qrbtest::BuildQrbFile(fields));
        const std::string out = qrbtest::ScratchPath(std::string("reexport_") + std::to_string(c.sampleRate) + ".qrb");
        {
            // The block ends the life of the reader, the writer and both file objects before the
            // output is read back from disk.
            KelRef<IKelReader> reader;
            ASSERT_EQ(module().get(kAgentClassId, reader), kResOk);
            auto inFile = KelRef<hostkit::FileRef>::Adopt(new hostkit::FileRef(in));
            ASSERT_EQ(reader->SetFile(inFile.get()), kResOk);
            KelRef<IKelWriter> writer;
            ASSERT_EQ(module().get(kAgentClassId, writer), kResOk);
            ASSERT_EQ(writer->SetSource(reader.get()), kResOk);
            auto outFile = KelRef<hostkit::FileRef>::Adopt(new hostkit::FileRef(out));
            ASSERT_EQ(writer->ExportToFile(outFile.get()), kResOk);
        }
        const std::vector<std::uint8_t> b = qrbtest::ReadFileBytes(out);
        // Offset 320 holds the anchor count, the table starts at 324, and each anchor takes 36
        // bytes: 4 for the time and 32 for the label. Three anchors put the data at 324 + 108 =
        // 432.
        const std::size_t dataAt = 324 + 36 * c.anchors.size();
        // Must stay an ASSERT: the reads below index into b without a check of their own.
        ASSERT_EQ(b.size(), dataAt + kDataBytes);
        // The first word does not count its own four bytes: with three anchors it is 428 while the
        // data starts at 432.
        EXPECT_EQ(Be32(b, 0), 320 + 36 * c.anchors.size());
        EXPECT_EQ(Be32(b, 8), c.sampleRate);
        EXPECT_EQ(Be32(b, 12), 96000u);
        EXPECT_EQ(Be32(b, 16), 0x01020304u);
        EXPECT_EQ(Be32(b, 20), c.sampleRate * 20);
        EXPECT_EQ(Be32(b, 24), c.writtenStart);
        EXPECT_EQ(Be32(b, 28), c.writtenEnd);
        EXPECT_EQ(Be32(b, 320), c.anchors.size());
        for (std::size_t i = 0; i < c.anchors.size(); ++i) {
            const std::size_t at = 324 + 36 * i;
            EXPECT_EQ(Be32(b, at), c.anchors[i].timeMs) << i;
            std::string label = c.anchors[i].label;
            // Padding to the full field makes the comparison cover the zeros after a short label
            // too.
            label.resize(32, '\0');
            EXPECT_EQ(std::string(b.begin() + at + 4, b.begin() + at + 36), label) << i;
        }
        EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + dataAt, b.end()), fields.data);
    }
    expectAllReleased();
}

TEST_F(ReexportTest, AKeptDataStreamReadsAfterTheImportClosedItsFile) {
    QrbFileFields fields;
    fields.anchors = {{10, "a"}};
    fields.data = qrbtest::PatternBytes(70000, 9);
    const std::string in = qrbtest::ScratchFile("kept.qrb", qrbtest::BuildQrbFile(fields));
    {
        qrbtest::ImportRun run(module(), in);
        auto receptor = KelRef<hostkit::StreamSoundReceptor>::Adopt(
            new hostkit::StreamSoundReceptor(hostkit::ReceptorMode::Plain));
        // Has to be set before the import, as the stream is handed over while the import runs.
        receptor->keepStream(true);
        ASSERT_EQ(run.import(static_cast<IKelReceptorSoundStream*>(receptor.get()), IKelReceptorSoundStream::kIid),
                  kResOk);
        // The reader opened the file stream and closed it again.
        ASSERT_NE(run.stream(), nullptr);
        EXPECT_FALSE(run.stream()->isOpen());
        ASSERT_NE(receptor->keptStream(), nullptr);
        ASSERT_EQ(receptor->readKept(), kResOk);
        EXPECT_EQ(receptor->received().bytes, fields.data);
    }
    expectAllReleased();
}

}  // namespace
