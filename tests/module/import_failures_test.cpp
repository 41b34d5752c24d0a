// The failure tables of the reader and the stream reader, row by row through
// fault injection, and a sweep that fails every host call of an import in
// turn. Each test ends with nothing alive (the fixture checks).
#include <gtest/gtest.h>

#include "hostkit/core/faults.h"
#include "kel/ids.h"
#include "kel/module_interfaces.h"
#include "tests/support/import_session.h"
#include "tests/support/qrb_builder_import.h"
#include "tests/support/session_fixture.h"

namespace {

using hostkit::BufferSoundReceptor;
using hostkit::Faults;
using hostkit::FaultKind;
using hostkit::kResInjected;
using hostkit::ReceptorMode;
using hostkit::StreamSoundReceptor;
using qrbtest::ImportRun;
using qrbtest::SessionTest;

// Picks the receptor class and the interface ID for an import. The two kinds reach different host
// calls: in the table below, SetStream is failed on a Stream receptor, GetBuffer and CommitBuffer
// on a Buffer one.
enum class Kind { Stream, Buffer };

// How far an import got before the failure.
enum class Reached { Nothing, Anchors, Negotiated, Format };

// One call to fail and the progress expected by then. The nth field starts at 1 and counts calls
// of op alone: failing the second Receptor::PutAnchor, further down, leaves one anchor delivered
// whatever other host calls came before it.
struct Row {
    const char* op;
    std::uint64_t nth;
    Kind kind;
    ReceptorMode mode;
    Reached reached;
    bool streamObtained;  // the host handed out a file stream
};

class FailureTableTest : public SessionTest, public ::testing::WithParamInterface<Row> {
protected:
    // Builds the file that the whole suite imports. Its two anchors are the 2u a row expects from
    // Reached::Anchors on, and its data yields 7056 bytes when the import runs to the end. It must
    // not call GetParam, because the TEST_F tests below share this fixture and have no parameter.
    std::string file() {
        qrbtest::ImportQrbSpec spec;
        spec.anchors = {{100, "one"}, {200, "two"}};
        spec.data = qrbtest::ReadFileBytes(qrbtest::DataPath("vectors/l2-fl13.bit"));
        return qrbtest::ScratchFile("failure.qrb", qrbtest::BuildImportQrb(spec));
    }
};

// Runs one import with one failure planted, then compares how far the receptor was served with
// what the row says. The injected code has to come back as it is, so a reader that replaced it
// with a code of its own would fail here.
TEST_P(FailureTableTest, FailureIsReturnedUnchangedAndNothingIsLeft) {
    const Row& row = GetParam();
    ImportRun run(module(), file());
    Faults::instance().failCall(row.nth, FaultKind::Fail, kResInjected, row.op);
    // These results live outside the branches because each receptor is destroyed at the end of its
    // own branch; copying them out lets both kinds share the checks below.
    hostkit::ReceivedSound sound;
    std::size_t anchors = 0;
    KelResult r = kResOk;
    if (row.kind == Kind::Stream) {
        StreamSoundReceptor receptor(row.mode, true, 512);
        // The pointer is cast to the same interface that the ID beside it names. Keep the two in
        // step in both branches.
        r = run.import(static_cast<IKelReceptorSoundStream*>(&receptor), IKelReceptorSoundStream::kIid);
        sound = receptor.received();
        anchors = receptor.anchorReceptor()->anchors().size();
    } else {
        BufferSoundReceptor receptor(row.mode, true, 512);
        r = run.import(static_cast<IKelReceptorSoundBuffer*>(&receptor), IKelReceptorSoundBuffer::kIid);
        sound = receptor.received();
        anchors = receptor.anchorReceptor()->anchors().size();
    }
    // Exactly one injection is expected. A row whose nth is higher than the number of calls made
    // would otherwise only show up as a puzzling success.
    EXPECT_EQ(Faults::instance().injected(), 1u) << "the fault point was not reached";
    EXPECT_EQ(r, kResInjected);
    // The comparisons rely on the order in which Reached declares its values. A row with
    // Reached::Negotiated, for example, expects 2 anchors, 1 negotiation and 0 formats, so a new
    // stage has to be inserted at its place in time.
    EXPECT_EQ(anchors, row.reached >= Reached::Anchors ? 2u : 0u);
    EXPECT_EQ(sound.negotiations, row.reached >= Reached::Negotiated ? 1 : 0);
    EXPECT_EQ(sound.formats, row.reached >= Reached::Format ? 1 : 0);
    // A failed import may have begun to copy, but never completes the data.
    EXPECT_LT(sound.bytes.size(), 7056u);
    // A stream that was handed out must be closed again, even when its own Open was the call that
    // failed. Rows that fail before or in NewReadStream expect no stream at all.
    if (row.streamObtained) {
        ASSERT_NE(run.stream(), nullptr);
        EXPECT_FALSE(run.stream()->isOpen());
    } else {
        EXPECT_EQ(run.stream(), nullptr);
    }
}

constexpr Kind S = Kind::Stream;
constexpr Kind B = Kind::Buffer;
constexpr ReceptorMode Plain = ReceptorMode::Plain;
constexpr ReceptorMode Whole = ReceptorMode::WholeFile;

// Creations through the host callback: file access, format lookup, the
// header's sound services, then the stream reader's.
INSTANTIATE_TEST_SUITE_P(
    Rows, FailureTableTest,
    ::testing::Values(
        // The reader's own steps.
        Row{"Receptor::QueryInterface", 1, S, Plain, Reached::Nothing, false},
        Row{"Receptor::AttachReceptor", 1, S, Plain, Reached::Nothing, false},
        Row{"HostCallback::CreateInstance", 1, S, Plain, Reached::Nothing, false},
        Row{"HostCallback::CreateInstance", 2, S, Plain, Reached::Nothing, false},
        Row{"FormatLookup::LookupFormat", 1, S, Plain, Reached::Nothing, false},
        Row{"FileAccess::NewReadStream", 1, S, Plain, Reached::Nothing, false},
        Row{"HostStream::Open", 1, S, Plain, Reached::Nothing, true},
        Row{"ClassObject::QueryInterface", 1, S, Plain, Reached::Nothing, true},
        // The stream reader's steps.
        Row{"HostStream::GetPosition", 1, S, Plain, Reached::Nothing, true},
        Row{"HostStream::Read", 1, S, Plain, Reached::Nothing, true},
        Row{"Receptor::NegotiateFormat", 1, S, Plain, Reached::Anchors, true},
        Row{"HostStream::GetEnd", 2, S, Whole, Reached::Negotiated, true},
        Row{"HostCallback::CreateInstance", 4, S, Plain, Reached::Negotiated, true},
        Row{"SoundServices::OpenDataStream", 1, B, Plain, Reached::Negotiated, true},
        Row{"HostStream::Open", 2, S, Plain, Reached::Negotiated, true},
        Row{"HostStream::SetPosition", 2, B, Whole, Reached::Negotiated, true},
        Row{"Receptor::SetFormat", 1, S, Plain, Reached::Negotiated, true},
        Row{"Receptor::SetStream", 1, S, Plain, Reached::Format, true},
        Row{"HostStream::GetEnd", 3, B, Plain, Reached::Format, true},
        Row{"Receptor::GetBuffer", 1, B, Plain, Reached::Format, true},
        Row{"Receptor::GetBuffer", 5, B, Whole, Reached::Format, true},
        Row{"Receptor::CommitBuffer", 3, B, Plain, Reached::Format, true}),
    [](const ::testing::TestParamInfo<Row>& info) {
        // GoogleTest accepts only letters, digits and underscores in a parameter name, so the
        // colons have to go. The first row becomes 0_Receptor_QueryInterface_1.
        std::string name = info.param.op;
        // An op without "::" would make find return npos and replace throw, so every row needs the
        // separator in its name.
        name.replace(name.find("::"), 2, "_");
        // The leading index keeps names unique even if two rows fail the same call of the same
        // operation.
        return std::to_string(info.index) + "_" + name + "_" + std::to_string(info.param.nth);
    });

// The anchor row above: the first anchor stays delivered.
TEST_F(FailureTableTest, AnchorsDeliveredBeforeAFailureStayDelivered) {
    ImportRun run(module(), file());
    StreamSoundReceptor receptor(ReceptorMode::Plain);
    // The file has two anchors, so the second PutAnchor is the one for "two", and only "one"
    // remains with the receptor.
    Faults::instance().failCall(2, FaultKind::Fail, kResInjected, "Receptor::PutAnchor");
    EXPECT_EQ(run.import(static_cast<IKelReceptorSoundStream*>(&receptor), IKelReceptorSoundStream::kIid), kResInjected);
    ASSERT_EQ(receptor.anchorReceptor()->anchors().size(), 1u);
    EXPECT_EQ(receptor.anchorReceptor()->anchors()[0].label, "one");
    // The anchor list is still ended, and just once, although delivery broke off in the middle.
    EXPECT_EQ(receptor.anchorReceptor()->ends(), 1);
    // No negotiation took place, so the import stopped at the anchor and did not carry on with the
    // sound.
    EXPECT_EQ(receptor.received().negotiations, 0);
}

// Closing the stream that the import opened is its last step; a failure
// there is reported although the sound has arrived.
TEST_F(FailureTableTest, AFailedCloseIsReported) {
    ImportRun run(module(), file());
    StreamSoundReceptor receptor(ReceptorMode::Plain);
    Faults::instance().failCall(1, FaultKind::Fail, kResInjected, "HostStream::Close");
    EXPECT_EQ(run.import(static_cast<IKelReceptorSoundStream*>(&receptor), IKelReceptorSoundStream::kIid), kResInjected);
    // This is the full amount, the same figure that the rows of the failure table have to stay
    // below.
    EXPECT_EQ(receptor.received().bytes.size(), 7056u);
}

// Every host call of an import fails in turn, in every way a call can fail.
TEST_F(FailureTableTest, EveryHostCallOfAnImportCanFail) {
    // The file is written once and shared by all rounds, as each import only reads it.
    const std::string path = file();
    for (FaultKind kind : {FaultKind::Fail, FaultKind::Short, FaultKind::Empty}) {
        for (Kind receptorKind : {Kind::Stream, Kind::Buffer}) {
            // The loop has no bound of its own because the number of host calls is not known
            // beforehand. If an import makes N calls, rounds 1 to N each fail one of them, and
            // round N + 1 finds nothing to fail, must succeed and ends the loop.
            for (std::uint64_t nth = 1;; ++nth) {
                SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(kind) << " receptor "
                                                << static_cast<int>(receptorKind) << " call " << nth);
                // Clears what the previous round left, so that injected() and trace() below speak
                // of this round only.
                Faults::instance().reset();
                KelResult r = kResOk;
                {
                    // The run and the receptor live in this inner block so that they are gone
                    // before the unload and stray checks after it; r is declared outside to
                    // outlast them.
                    ImportRun run(module(), path);
                    // Recording is what lets trace()[nth - 1] name the failed call later: nth
                    // starts at 1 and the trace at 0, so round 1 reads trace()[0].
                    Faults::instance().record(true);
                    // With no operation named, nth counts host calls of every kind together,
                    // unlike in the rows of the table.
                    Faults::instance().failCall(nth, kind);
                    if (receptorKind == Kind::Stream) {
                        StreamSoundReceptor receptor(ReceptorMode::Plain, true, 333);
                        r = run.import(static_cast<IKelReceptorSoundStream*>(&receptor), IKelReceptorSoundStream::kIid);
                    } else {
                        BufferSoundReceptor receptor(ReceptorMode::Plain, true, 333);
                        r = run.import(static_cast<IKelReceptorSoundBuffer*>(&receptor), IKelReceptorSoundBuffer::kIid);
                    }
                    // The test for an injection has to come first: in the last round the trace
                    // holds fewer than nth entries and must not be indexed. When Close itself was
                    // made to fail, the stream may rightly still be open, so the check below is
                    // left out.
                    const bool closeFailed = Faults::instance().injected() > 0 &&
                                             Faults::instance().trace()[nth - 1] == "HostStream::Close";
                    if (run.stream() != nullptr && !closeFailed) {
                        EXPECT_FALSE(run.stream()->isOpen());
                    }
                }
                EXPECT_EQ(library().canUnloadNow(), kResOk);
                EXPECT_EQ(hostkit::LiveObjects::instance().strays(), 0u);
                // Nothing was injected, so nth has passed the last host call and this was an
                // undisturbed import.
                if (Faults::instance().injected() == 0) {
                    EXPECT_EQ(r, kResOk);
                    break;
                }
                const std::string op = Faults::instance().trace()[nth - 1];
                // Only what the import does not examine may fail unnoticed:
                // EndAnchors, and freeing, which has no result.
                const bool unexamined = op == "Receptor::EndAnchors" || op == "HostAllocator::Free";
                // An error is demanded for FaultKind::Fail only. For Short and Empty the result is
                // left open, and the round checks just that nothing stays open or alive.
                if (kind == FaultKind::Fail && !unexamined) {
                    EXPECT_NE(r, kResOk) << op;
                }
                ASSERT_LT(nth, 10000u) << "an import that never ends";
            }
        }
    }
}

}  // namespace
