// Every failing host call while reading a header: the code that comes back,
// what stays filled, which anchors were delivered, and that nothing is left alive.
#include <algorithm>

#include "header_reader_fixture.h"

namespace qrbtest {
namespace {

using hostkit::FaultKind;
using hostkit::Faults;

// Injected into the chosen call and expected back from the reader unchanged, so a failure
// translated into another code would fail the test.
constexpr KelResult kFailure = 0x8004F00Du;

// The rows know no half-filled description. A failure up to and including GetEnd leaves the fill
// pattern in place, and one from CreateInstance onwards leaves the same bytes as a successful
// read.
enum class Description { Untouched, Filled };

struct FailureCase {
    const char* name;
    const char* operation;
    // Counts calls of the named operation alone, from 1. After the 21 header reads, Read 22 is the
    // first anchor's time, 23 its label and 25 the second anchor's label.
    std::uint64_t nth;
    Description description;
    // The receptor counts a call before its fault check, so a failing BeginAnchors still gives 1.
    // It is not paired with EndAnchors, but once BeginAnchors has succeeded EndAnchors follows
    // even when a later step fails.
    int begins;
    int ends;
    std::size_t delivered;
    bool seeked;  // SetPosition was called
};

// A generation-3 file with two anchors; its header takes 21 reads, each
// anchor two more.
static const FailureCase kFailureCases[] = {
    {"headerLength read", "HostStream::Read", 1, Description::Untouched, 0, 0, 0, false},
    {"frameCount read", "HostStream::Read", 6, Description::Untouched, 0, 0, 0, false},
    {"channels read", "HostStream::Read", 10, Description::Untouched, 0, 0, 0, false},
    {"tag read", "HostStream::Read", 11, Description::Untouched, 0, 0, 0, false},
    {"codec tail read", "HostStream::Read", 15, Description::Untouched, 0, 0, 0, false},
    {"notice read", "HostStream::Read", 20, Description::Untouched, 0, 0, 0, false},
    {"anchorCount read", "HostStream::Read", 21, Description::Untouched, 0, 0, 0, false},
    {"end position", "HostStream::GetEnd", 1, Description::Untouched, 0, 0, 0, false},
    {"sound services", "HostCallback::CreateInstance", 1, Description::Filled, 0, 0, 0, false},
    {"PrepareDescription", "SoundServices::PrepareDescription", 1, Description::Filled, 0, 0, 0, false},
    {"BeginAnchors", kBeginAnchorsOp, 1, Description::Filled, 1, 0, 0, false},
    {"first anchor time", "HostStream::Read", 22, Description::Filled, 1, 1, 0, false},
    {"first anchor label", "HostStream::Read", 23, Description::Filled, 1, 1, 0, false},
    {"second anchor label", "HostStream::Read", 25, Description::Filled, 1, 1, 1, false},
    {"first dictionary", "SoundServices::NewDictionary", 1, Description::Filled, 1, 1, 0, false},
    {"second dictionary", "SoundServices::NewDictionary", 2, Description::Filled, 1, 1, 1, false},
    {"frame entry", "HostDict::Put", 1, Description::Filled, 1, 1, 0, false},
    {"label entry", "HostDict::Put", 2, Description::Filled, 1, 1, 0, false},
    {"second label entry", "HostDict::Put", 4, Description::Filled, 1, 1, 1, false},
    {"first PutAnchor", kPutAnchorOp, 1, Description::Filled, 1, 1, 0, false},
    {"second PutAnchor", kPutAnchorOp, 2, Description::Filled, 1, 1, 1, false},
    {"final seek", "HostStream::SetPosition", 1, Description::Filled, 1, 1, 2, true},
};

// Matches "kind at " at the start of a line, so a kind whose name merely begins with the same
// letters is not counted.
std::size_t AliveOfKind(const std::vector<std::string>& alive, const std::string& kind) {
    std::size_t n = 0;
    for (const auto& line : alive)
        if (line.rfind(kind + " at ", 0) == 0) ++n;
    return n;
}

TEST_F(HeaderReaderTest, EachFailureReturnsItsCodeAndReleasesEverything) {
    QrbFileFields fields;
    fields.anchors = {{1000, "one"}, {2000, "two"}};
    fields.data = PatternBytes(50);
    const std::vector<std::uint8_t> file = BuildQrbFile(fields);

    // The description a successful read leaves, for the filled rows.
    SoundFormatRecord expected;
    {
        Held<RecordingStream> stream(new RecordingStream(file));
        // Read without a receptor: the description must not depend on whether anchors are
        // delivered.
        ASSERT_EQ(read(stream.get(), nullptr, expected), kResOk);
    }

    for (const FailureCase& c : kFailureCases) {
        SCOPED_TRACE(c.name);
        // Declared outside the inner block so that it outlives the receptor; after the block the
        // stream is the one object that may remain.
        Held<RecordingStream> stream(new RecordingStream(file));
        {
            Held<RecordingAnchors> anchors(new RecordingAnchors());
            Faults::instance().failCall(c.nth, FaultKind::Fail, kFailure, c.operation);
            SoundFormatRecord d;
            EXPECT_EQ(read(stream.get(), anchors.get(), d), kFailure);
            EXPECT_EQ(Faults::instance().injected(), 1u) << "the chosen call was never made";
            Faults::instance().reset();

            if (c.description == Description::Untouched) {
                EXPECT_TRUE(IsUntouched(d));
            } else {
                // A whole-record memcmp works, padding included, because read() lays the same byte
                // pattern under both records first.
                EXPECT_EQ(std::memcmp(&d, &expected, sizeof d), 0) << "description not fully filled";
            }
            EXPECT_EQ(anchors->begins, c.begins);
            EXPECT_EQ(anchors->ends, c.ends);
            EXPECT_EQ(anchors->kept.size(), c.delivered);
            EXPECT_EQ(stream->seeks(), c.seeked ? 1 : 0);
            // When the reader let go of the stream, its sound services and any
            // dictionary of its own were gone already.
            EXPECT_EQ(AliveOfKind(stream->aliveAtRelease, "SoundServices"), 0u);
            // The receptor's references keep delivered dictionaries alive, and one that failed on
            // the way must be gone. If the second PutAnchor fails, two were made and one is left.
            EXPECT_EQ(AliveOfKind(stream->aliveAtRelease, "HostDict"), c.delivered);
        }
        const auto strays = hostkit::LiveObjects::instance().describe();
        ASSERT_EQ(strays.size(), 1u) << "only the test's stream may be alive";
    }
}

// Any failing call at all: the sweep fails each call of a successful read in turn.
TEST_F(HeaderReaderTest, FailingAnyCallLeavesNothingAlive) {
    QrbFileFields fields;
    fields.anchors = {{1000, "one"}, {2000, "two"}};
    fields.data = PatternBytes(50);
    const std::vector<std::uint8_t> file = BuildQrbFile(fields);
    std::vector<std::string> calls;
    {
        Held<RecordingStream> stream(new RecordingStream(file));
        Held<RecordingAnchors> anchors(new RecordingAnchors());
        Faults::instance().record(true);
        SoundFormatRecord d;
        ASSERT_EQ(read(stream.get(), anchors.get(), d), kResOk);
        // A release note is dropped because Release ignores its fault check, so failing it could
        // not change the result.
        for (const std::string& op : Faults::instance().trace())
            if (!IsReleaseNote(op)) calls.push_back(op);
        Faults::instance().reset();
    }
    // With an empty trace the loop below would pass without testing anything.
    ASSERT_FALSE(calls.empty());
    for (std::size_t index = 0; index < calls.size(); ++index) {
        const std::string& op = calls[index];
        // The range includes the call at index itself, so nth is its occurrence among calls of the
        // same name: the second "HostDict::Put" in the list gives 2.
        const auto nth = static_cast<std::uint64_t>(std::count(calls.begin(), calls.begin() + index + 1, op));
        SCOPED_TRACE(std::to_string(index) + ": " + op + " #" + std::to_string(nth));
        Held<RecordingStream> stream(new RecordingStream(file));
        {
            Held<RecordingAnchors> anchors(new RecordingAnchors());
            Faults::instance().failCall(nth, FaultKind::Fail, kFailure, op);
            SoundFormatRecord d;
            const KelResult r = read(stream.get(), anchors.get(), d);
            EXPECT_EQ(Faults::instance().injected(), 1u);
            Faults::instance().reset();
            // EndAnchors' result is ignored; every other failure comes back unchanged.
            EXPECT_EQ(r, op == kEndAnchorsOp ? kResOk : kFailure);
        }
        // Stops at the first leak, since a leftover object would spoil the count for the following
        // calls.
        ASSERT_EQ(hostkit::LiveObjects::instance().strays(), 1u) << "only the test's stream may be alive";
    }
}

}  // namespace
}  // namespace qrbtest
