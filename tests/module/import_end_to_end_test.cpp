// Importing QRB files made from real MPEG streams through the reader, in
// whole-file and plain mode, into both sound receptor kinds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "hostkit/core/faults.h"
#include "kel/ids.h"
#include "tests/support/import_session.h"
#include "tests/support/qrb_builder_import.h"
#include "tests/support/session_fixture.h"

namespace {

using hostkit::BufferSoundReceptor;
using hostkit::ReceptorMode;
using hostkit::StreamSoundReceptor;
using qrbtest::ImportAnchor;
using qrbtest::ImportQrbSpec;
using qrbtest::ImportRun;
using qrbtest::SessionTest;

// The MPEG stream that serves as sound data in most of these tests; DataPath turns the relative
// name into a full path.
const char kVector[] = "vectors/l2-fl13.bit";

// The parts of an ImportQrbSpec that vary between the end-to-end cases. The other fields are set
// to the same values for each layout in the test body.
struct Layout {
    const char* name;
    std::uint32_t version;
    std::vector<ImportAnchor> anchors;
    std::uint32_t gapBytes;
};

// The first layout holds an empty label, a label that fills all 32 bytes, and times out of order
// (1000, 0, 2500); the anchors are expected back in the file's order, not sorted.
const Layout kLayouts[] = {
    {"gen3_anchors", 3, {{1000, "first"}, {0, ""}, {2500, "a label of exactly thirty-two ch"}}, 0},
    {"gen3_none", 3, {}, 0},
    {"gen3_gap", 3, {{40, "cue"}}, 100},
    {"gen7", 7, {{12, "x"}}, 0},
    {"gen2", 2, {}, 0},
    {"gen0", 0, {}, 0},
};

enum class Kind { Stream, Buffer };

// The layout pointer refers to an element of kLayouts, which lives as long as the program, so
// cases can be copied freely.
struct E2ECase {
    const Layout* layout;
    Kind kind;
    ReceptorMode mode;
};

// Builds names such as gen7_buffer_plain. The test framework needs them to be unique and made of
// letters, digits and underscores, so a new layout name has to keep to that.
std::string CaseName(const ::testing::TestParamInfo<E2ECase>& info) {
    const E2ECase& c = info.param;
    std::string name = c.layout->name;
    name += c.kind == Kind::Stream ? "_stream" : "_buffer";
    name += c.mode == ReceptorMode::WholeFile ? "_whole" : "_plain";
    return name;
}

// Crosses 6 layouts with 2 receptor kinds and 2 modes, which gives 24 cases. The loop variable is
// a reference, so the stored address is that of the array element and not of a copy that dies with
// the loop.
std::vector<E2ECase> AllCases() {
    std::vector<E2ECase> cases;
    for (const Layout& layout : kLayouts)
        for (Kind kind : {Kind::Stream, Kind::Buffer})
            for (ReceptorMode mode : {ReceptorMode::WholeFile, ReceptorMode::Plain}) cases.push_back({&layout, kind, mode});
    return cases;
}

// What the receptors of either kind collected.
struct Collected {
    KelResult result = kResOk;
    hostkit::ReceivedSound sound;
    std::vector<hostkit::ReceivedAnchor> anchors;
    int anchorBegins = 0;
    bool streamClosed = false;
};

// Runs one import into a fresh receptor of the given kind and copies out what it collected. The
// copies are taken inside each branch because the receptor lives on the stack and ends with its
// block. A failed import is returned in result and not asserted here, so tests of bad files can
// use it too. The buffer size has no effect on the stream kind.
Collected ImportAs(hostkit::LoadedModule& module, const std::string& path, Kind kind, ReceptorMode mode,
                   std::uint32_t bufferSize = 1000) {
    Collected out;
    ImportRun run(module, path);
    if (kind == Kind::Stream) {
        StreamSoundReceptor receptor(mode);
        // The cast picks the interface that the id beside it names; pointer and id have to agree.
        out.result = run.import(static_cast<IKelReceptorSoundStream*>(&receptor), IKelReceptorSoundStream::kIid);
        out.sound = receptor.received();
        out.anchors = receptor.anchorReceptor()->anchors();
        out.anchorBegins = receptor.anchorReceptor()->begins();
    } else {
        BufferSoundReceptor receptor(mode, true, bufferSize);
        out.result = run.import(static_cast<IKelReceptorSoundBuffer*>(&receptor), IKelReceptorSoundBuffer::kIid);
        out.sound = receptor.received();
        out.anchors = receptor.anchorReceptor()->anchors();
        out.anchorBegins = receptor.anchorReceptor()->begins();
    }
    // True when the import did open a stream and closed it exactly once; a run without a stream
    // gives false, as does a second close.
    out.streamClosed = run.stream() != nullptr && !run.stream()->isOpen() && run.stream()->closes() == 1;
    return out;
}

class EndToEndTest : public SessionTest, public ::testing::WithParamInterface<E2ECase> {};

TEST_P(EndToEndTest, DeliversTheFileOrItsDataWithAnchors) {
    const E2ECase& c = GetParam();
    ImportQrbSpec spec;
    spec.version = c.layout->version;
    spec.sampleRate = 32000;
    spec.channels = 2;
    // Not derived from the MPEG data: 12345 and the 0x5A5A below can reach the description just by
    // being carried over from the file's own fields.
    spec.frameCount = 12345;
    spec.carriedWord = 0x5A5A;
    spec.anchors = c.layout->anchors;
    spec.gapBytes = c.layout->gapBytes;
    spec.data = qrbtest::ReadFileBytes(qrbtest::DataPath(kVector));
    // Without data the size and byte comparisons below would hold for an import that delivered
    // nothing.
    ASSERT_FALSE(spec.data.empty());
    const std::vector<std::uint8_t> file = qrbtest::BuildImportQrb(spec);
    const std::string path = qrbtest::ScratchFile("e2e.qrb", file);

    const Collected got = ImportAs(module(), path, c.kind, c.mode);
    ASSERT_EQ(got.result, kResOk);
    EXPECT_TRUE(got.streamClosed);

    // The offer: the file's rate, size 0, QRB data, the QRB compression.
    EXPECT_EQ(got.sound.negotiations, 1);
    EXPECT_EQ(got.sound.offeredRate, 32000);
    EXPECT_EQ(got.sound.offeredSampleSize, 0);
    // The order counts as well: the null GUID comes first in both lists, before the QRB one.
    EXPECT_EQ(got.sound.offeredSampleTypes, (std::vector<KelGuid>{kNullGuid, kAgentClassId}));
    EXPECT_EQ(got.sound.offeredCompressionTypes, (std::vector<KelGuid>{kNullGuid, kDecompressorClassId}));

    const SoundFormatRecord& d = got.sound.description;
    EXPECT_EQ(got.sound.formats, 1);
    // The offset is 0 in both modes, since it counts from the start of what is delivered. In plain
    // mode the data lies behind the header in the file, yet that distance does not show here.
    EXPECT_EQ(d.dataOffset, 0u);
    EXPECT_EQ(d.sampleRate, 32000);
    EXPECT_EQ(d.frameCount, 12345);
    EXPECT_EQ(d.carriedWord, 0x5A5Au);
    if (c.mode == ReceptorMode::WholeFile) {
        // Whole-file mode hands over header, anchors, gap and data byte for byte, so the size is
        // that of the file and not of the MPEG data.
        EXPECT_EQ(d.dataSize, file.size());
        EXPECT_EQ(got.sound.bytes, file);
    } else {
        EXPECT_EQ(d.dataSize, spec.data.size());
        EXPECT_EQ(got.sound.bytes, spec.data);
    }

    // Anchors: sample frames from milliseconds, labels up to 32 bytes.
    ASSERT_EQ(got.anchors.size(), spec.anchors.size());
    // A file without anchors must not even begin an anchor transfer; three anchors still make one
    // begin.
    EXPECT_EQ(got.anchorBegins, spec.anchors.empty() ? 0 : 1);
    for (std::size_t i = 0; i < spec.anchors.size(); ++i) {
        // At 32000 frames a second, 1000 ms gives frame 32000 and 2500 ms gives 80000. Fractions
        // are cut off, not rounded, so the order of the multiplications should stay as it is: a
        // tiny difference below a whole number would cost a frame.
        EXPECT_EQ(got.anchors[i].frame, static_cast<std::int32_t>(std::trunc(32000.0 * spec.anchors[i].timeMs * 0.001)));
        EXPECT_EQ(got.anchors[i].label, spec.anchors[i].label);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, EndToEndTest, ::testing::ValuesIn(AllCases()), CaseName);

class ImportTest : public SessionTest {
protected:
    // Puts the MPEG vector into the given spec, replacing any data it held, and writes the file.
    // It also keeps the bytes in data_ for comparison, so it has to be called before data_ is
    // read.
    std::string vectorFile(ImportQrbSpec spec = {}) {
        spec.data = qrbtest::ReadFileBytes(qrbtest::DataPath(kVector));
        data_ = spec.data;
        return qrbtest::ScratchFile("vector.qrb", qrbtest::BuildImportQrb(spec));
    }
    std::vector<std::uint8_t> data_;
};

TEST_F(ImportTest, BufferKindCopiesWithSmallAndOddBuffers) {
    const std::string path = vectorFile();
    // Covers one byte at a time, sizes that seldom divide the data evenly, a buffer that fits
    // exactly, and one of 1 MiB. The file is made first because data_.size() is one of the sizes.
    for (std::uint32_t size : {1u, 7u, 333u, 4095u, static_cast<std::uint32_t>(data_.size()), 1u << 20}) {
        SCOPED_TRACE(size);
        ImportRun run(module(), path);
        BufferSoundReceptor receptor(ReceptorMode::Plain, false, size);
        ASSERT_EQ(run.import(static_cast<IKelReceptorSoundBuffer*>(&receptor), IKelReceptorSoundBuffer::kIid), kResOk);
        EXPECT_EQ(receptor.received().bytes, data_);
        // Division rounded up: 10 bytes through a buffer of 4 take (10 + 3) / 4 = 3 passes. An
        // exact fit takes 1, so no empty commit may follow the last full one.
        const std::size_t passes = (data_.size() + size - 1) / size;
        EXPECT_EQ(receptor.commits().size(), passes);
    }
}

TEST_F(ImportTest, AReceptorWithoutAnchorInterfaceGetsTheSoundAndTheTableIsNotRead) {
    // An anchor count no file could hold: only reading the table would notice.
    ImportQrbSpec spec;
    spec.anchorCount = 0xFFFFFFFFu;
    const std::string path = vectorFile(spec);
    ImportRun run(module(), path);
    StreamSoundReceptor receptor(ReceptorMode::Plain, false);
    // Recording has to be on before the import, since the loop below searches the trace for
    // operations with Anchors in their name.
    hostkit::Faults::instance().record(true);
    ASSERT_EQ(run.import(static_cast<IKelReceptorSoundStream*>(&receptor), IKelReceptorSoundStream::kIid), kResOk);
    EXPECT_EQ(receptor.received().bytes, data_);
    for (const std::string& op : hostkit::Faults::instance().trace()) EXPECT_EQ(op.find("Anchors"), std::string::npos);
}

TEST_F(ImportTest, AStreamTheHostOpenedStaysOpen) {
    ImportRun run(module(), vectorFile());
    // Set before the import so that the reader meets a stream that is already open. It must then
    // leave the closing to the host, hence 0 closes below.
    run.file->openReadStreams(true);
    StreamSoundReceptor receptor(ReceptorMode::Plain);
    ASSERT_EQ(run.import(static_cast<IKelReceptorSoundStream*>(&receptor), IKelReceptorSoundStream::kIid), kResOk);
    EXPECT_EQ(receptor.received().bytes, data_);
    ASSERT_NE(run.stream(), nullptr);
    EXPECT_TRUE(run.stream()->isOpen());
    EXPECT_EQ(run.stream()->closes(), 0);
    // The host closes its own stream; the import left only its references.
    EXPECT_EQ(run.stream()->Close(), kResOk);
}

TEST_F(ImportTest, AStreamTheHostOpenedStaysOpenAfterAFailure) {
    ImportRun run(module(), vectorFile());
    run.file->openReadStreams(true);
    StreamSoundReceptor receptor(ReceptorMode::Plain);
    // The failure strikes when the stream is handed to the receptor, after reading has begun, so
    // the clean-up after an error is what decides whether the host's stream stays open.
    hostkit::Faults::instance().failCall(1, hostkit::FaultKind::Fail, hostkit::kResInjected, "Receptor::SetStream");
    EXPECT_EQ(run.import(static_cast<IKelReceptorSoundStream*>(&receptor), IKelReceptorSoundStream::kIid),
              hostkit::kResInjected);
    EXPECT_TRUE(run.stream()->isOpen());
    EXPECT_EQ(run.stream()->Close(), kResOk);
}

TEST_F(ImportTest, AKeptStreamHoldsItsOwnReference) {
    ImportRun run(module(), vectorFile());
    // Made with new, unlike the receptors in the other tests, because it is let go through Release
    // at the end.
    auto* receptor = new StreamSoundReceptor(ReceptorMode::Plain);
    receptor->keepStream(true);
    ASSERT_EQ(run.import(static_cast<IKelReceptorSoundStream*>(receptor), IKelReceptorSoundStream::kIid), kResOk);
    ASSERT_NE(receptor->keptStream(), nullptr);
    // With the import over, the one reference left is the receptor's own. A count of 2 would mean
    // the import had kept one, and 0 cannot be seen on a living stream. It is read before the
    // receptor is released.
    EXPECT_EQ(dynamic_cast<hostkit::StreamBase*>(receptor->keptStream())->refCount(), 1u);
    receptor->Release();
}

TEST_F(ImportTest, ARejectedReceptorKindFailsAndTheStreamIsClosed) {
    ImportRun run(module(), vectorFile());
    StreamSoundReceptor receptor(ReceptorMode::Plain);
    // The id names a reader, which is no kind of receptor. The refusal comes before the sound is
    // negotiated but after the stream was opened, so one close is still due.
    EXPECT_EQ(run.import(static_cast<IKelReceptorSoundStream*>(&receptor), IKelReader::kIid), kResReceptorRejected);
    EXPECT_EQ(receptor.received().negotiations, 0);
    EXPECT_FALSE(run.stream()->isOpen());
    EXPECT_EQ(run.stream()->closes(), 1);
}

TEST_F(ImportTest, AReceptorNamedByTheAnchorInterfaceLeavesNoPlaceForItsAnchorReceptor) {
    // The receptor takes the stream reader's one anchor place, so its own
    // anchor receptor cannot be connected: nothing is read.
    ImportRun run(module(), vectorFile());
    StreamSoundReceptor receptor(ReceptorMode::Plain);
    EXPECT_EQ(run.import(static_cast<IKelReceptorSoundStream*>(&receptor), IKelReceptorAnchor::kIid),
              kResReceptorTaken);
    EXPECT_EQ(receptor.received().negotiations, 0);
    EXPECT_TRUE(receptor.anchorReceptor()->anchors().empty());
    EXPECT_FALSE(run.stream()->isOpen());
    EXPECT_EQ(run.stream()->closes(), 1);
}

// The name serves both as the scratch file's name and as the label in failure messages, so names
// within a list should differ.
struct BadFile {
    const char* name;
    std::vector<std::uint8_t> bytes;
};

// The header length is set by hand and need not match the layout of the version. Three data bytes
// follow, so an empty sound cannot be the reason for a refusal.
std::vector<std::uint8_t> WithHeader(std::uint32_t version, std::uint32_t headerLength) {
    ImportQrbSpec spec;
    spec.version = version;
    spec.headerLength = headerLength;
    spec.data = {1, 2, 3};
    return qrbtest::BuildImportQrb(spec);
}

TEST_F(ImportTest, FilesThatAreNotQrbAreInvalid) {
    std::vector<std::uint8_t> reversedTag = qrbtest::BuildImportQrb(ImportQrbSpec{});
    // The two swaps turn the four bytes at 36 to 39 from a b c d into d c b a; the rest of the
    // file stays valid.
    std::swap(reversedTag[36], reversedTag[39]);
    std::swap(reversedTag[37], reversedTag[38]);
    const BadFile cases[] = {
        {"raw_mpeg", qrbtest::ReadFileBytes(qrbtest::DataPath("vectors/l3-si_huff.bit"))},
        {"old_header_40", WithHeader(2, 40)},
        {"reversed_tag", reversedTag},
    };
    for (const BadFile& bad : cases) {
        SCOPED_TRACE(bad.name);
        for (Kind kind : {Kind::Stream, Kind::Buffer}) {
            const Collected got = ImportAs(module(), qrbtest::ScratchFile(bad.name, bad.bytes), kind, ReceptorMode::Plain);
            EXPECT_EQ(got.result, kResInvalidFile);
            // The file is judged before the receptor is asked anything, so an invalid one leaves
            // no trace in the receptor.
            EXPECT_EQ(got.sound.negotiations, 0);
            EXPECT_TRUE(got.streamClosed);
        }
    }
}

TEST_F(ImportTest, TruncatedOrLyingFilesFailOrGiveAnEmptySound) {
    ImportQrbSpec hugeCount;
    hugeCount.anchors = {{5, "a"}};
    // One anchor is stored while the count claims 0x40000000 of them, so the table would have to
    // run far past the end of the file.
    hugeCount.anchorCount = 0x40000000u;
    hugeCount.data = {9, 9, 9};
    ImportQrbSpec pastEnd;
    pastEnd.headerLength = 0x00100000u;
    pastEnd.data = {1, 2};
    ImportQrbSpec wrapping;
    // Close to the top of 32 bits: adding just 2 to this length gives 0, so a data offset computed
    // from it can land back near the start of the file.
    wrapping.headerLength = 0xFFFFFFFEu;
    ImportQrbSpec empty;
    std::vector<std::uint8_t> cut = qrbtest::BuildImportQrb(ImportQrbSpec{});
    // Ends before the tag at bytes 36 to 39.
    cut.resize(20);
    std::vector<std::uint8_t> cutInTable = qrbtest::BuildImportQrb(hugeCount);
    cutInTable.resize(330);
    const BadFile cases[] = {
        {"huge_anchor_count", qrbtest::BuildImportQrb(hugeCount)},
        {"header_past_end", qrbtest::BuildImportQrb(pastEnd)},
        {"header_length_wraps", qrbtest::BuildImportQrb(wrapping)},
        {"empty_data", qrbtest::BuildImportQrb(empty)},
        {"cut_in_header", cut},
        {"cut_in_anchor_table", cutInTable},
        {"zero_bytes", {}},
    };
    for (const BadFile& bad : cases) {
        SCOPED_TRACE(bad.name);
        for (Kind kind : {Kind::Stream, Kind::Buffer}) {
            for (ReceptorMode mode : {ReceptorMode::WholeFile, ReceptorMode::Plain}) {
                const Collected got = ImportAs(module(), qrbtest::ScratchFile(bad.name, bad.bytes), kind, mode);
                // Checked before failed imports are skipped, so the stream has to be closed on
                // success and on failure alike.
                EXPECT_TRUE(got.streamClosed);
                // Which code a damaged file gives is left open; what matters is that a success
                // delivers nothing but bytes of the file.
                if (got.result != kResOk) continue;
                // A sound that arrives is the file or a tail of it, never more.
                const std::vector<std::uint8_t>& bytes = got.sound.bytes;
                if (mode == ReceptorMode::WholeFile) {
                    EXPECT_EQ(bytes, bad.bytes);
                } else {
                    // Fatal, because the next line steps back from the file's end by this size and
                    // a longer sound would put that before its beginning.
                    ASSERT_LE(bytes.size(), bad.bytes.size());
                    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), bad.bytes.end() - bytes.size()));
                }
            }
        }
    }
}

// Pins down what the test above leaves open: a well-formed file with no data is a success, and the
// receptor still gets its one format, with a size of 0.
TEST_F(ImportTest, EmptyDataGivesAnEmptySound) {
    const std::string path = qrbtest::ScratchFile("empty.qrb", qrbtest::BuildImportQrb(ImportQrbSpec{}));
    for (Kind kind : {Kind::Stream, Kind::Buffer}) {
        const Collected got = ImportAs(module(), path, kind, ReceptorMode::Plain);
        ASSERT_EQ(got.result, kResOk);
        EXPECT_EQ(got.sound.formats, 1);
        EXPECT_EQ(got.sound.description.dataSize, 0u);
        EXPECT_TRUE(got.sound.bytes.empty());
    }
}

}  // namespace
