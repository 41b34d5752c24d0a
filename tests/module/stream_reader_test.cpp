// The stream reader's connections, its unused operations, and the copy into
// a buffer-kind receptor, including streams that misreport their reads.
#include <gtest/gtest.h>

#include <numeric>

#include "hostkit/core/faults.h"
#include "hostkit/core/host_receptors.h"
#include "hostkit/core/memory_stream.h"
#include "kel/ids.h"
#include "kel/module_interfaces.h"
#include "tests/support/session_fixture.h"

namespace {

using hostkit::AnchorReceptor;
using hostkit::BufferSoundReceptor;
using hostkit::MemoryStream;
using hostkit::ReceptorMode;
using hostkit::StreamSoundReceptor;
using qrbtest::SessionTest;

class StreamReaderTest : public SessionTest {
protected:
    // The base has to open the session first, since make needs the loaded module.
    void SetUp() override {
        SessionTest::SetUp();
        reader_ = make<IKelStreamReader>(kAgentClassId, IKelStreamReader::kIid);
        ASSERT_NE(reader_, nullptr);
    }
    void TearDown() override {
        // The pointer is null when a test has already dropped the reader or when SetUp could not
        // make one. The release comes before the session is closed.
        if (reader_ != nullptr) reader_->Release();
        SessionTest::TearDown();
    }
    // Receptors on the test's stack must outlive the reader that holds them.
    void dropReader() {
        // Clearing the pointer keeps TearDown from releasing the same reader a second time.
        reader_->Release();
        reader_ = nullptr;
    }
    std::uint32_t receptorCount() {
        // Starts at a value no test here expects, so a call that succeeds without writing the
        // count is caught.
        std::uint32_t count = 99;
        EXPECT_EQ(reader_->GetReceptorCount(&count), kResOk);
        return count;
    }
    IKelStreamReader* reader_ = nullptr;
};

std::vector<std::uint8_t> Ramp(std::size_t n) {
    std::vector<std::uint8_t> bytes(n);
    // The step of 7 shares no factor with 256, so 256 bytes in a row all differ, and a chunk that
    // is repeated, skipped or out of place shows. The first bytes are 3, 10 and 17; index 37 wraps
    // from 262 to 6.
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return bytes;
}

// The stream kind and the buffer kind of sound receptor compete for one place, while anchors have
// another. A receptor that is turned away gains no reference and is not counted, which is why the
// count ends at 2 after four attempts.
TEST_F(StreamReaderTest, ASecondReceptorOfAKindIsTaken) {
    StreamSoundReceptor first(ReceptorMode::Plain);
    BufferSoundReceptor second(ReceptorMode::Plain);
    AnchorReceptor anchorA;
    AnchorReceptor anchorB;
    EXPECT_EQ(reader_->ConnectReceptor(static_cast<IKelReceptorSoundStream*>(&first), &IKelReceptorSoundStream::kIid),
              kResOk);
    // One reference is the test's own and the other is held by the reader.
    EXPECT_EQ(first.refCount(), 2u);
    EXPECT_EQ(reader_->ConnectReceptor(static_cast<IKelReceptorSoundBuffer*>(&second), &IKelReceptorSoundBuffer::kIid),
              kResReceptorTaken);
    EXPECT_EQ(second.refCount(), 1u);
    EXPECT_EQ(reader_->ConnectReceptor(&anchorA, &IKelReceptorAnchor::kIid), kResOk);
    EXPECT_EQ(reader_->ConnectReceptor(&anchorB, &IKelReceptorAnchor::kIid), kResReceptorTaken);
    EXPECT_EQ(anchorB.refCount(), 1u);
    EXPECT_EQ(receptorCount(), 2u);
    // Releasing the reader lets go of what it holds.
    dropReader();
    EXPECT_EQ(first.refCount(), 1u);
    EXPECT_EQ(anchorA.refCount(), 1u);
}

TEST_F(StreamReaderTest, OtherInterfaceIdsAreRejected) {
    StreamSoundReceptor receptor(ReceptorMode::Plain);
    // The receptor does offer the sound-stream interface, but the ID passed with it decides. A
    // null ID gets the same code as an unknown one.
    for (const KelGuid* iid : {&IKelReader::kIid, &kNullGuid, &kAgentClassId}) {
        EXPECT_EQ(reader_->ConnectReceptor(static_cast<IKelReceptorSoundStream*>(&receptor), iid),
                  kResReceptorRejected);
    }
    EXPECT_EQ(reader_->ConnectReceptor(static_cast<IKelReceptorSoundStream*>(&receptor), nullptr),
              kResReceptorRejected);
    EXPECT_EQ(receptor.refCount(), 1u);
    EXPECT_EQ(receptorCount(), 0u);
}

TEST_F(StreamReaderTest, NullReceptorsAreCountedAndLeaveTheirPlaceFree) {
    EXPECT_EQ(reader_->ConnectReceptor(nullptr, &IKelReceptorSoundStream::kIid), kResOk);
    EXPECT_EQ(reader_->ConnectReceptor(nullptr, &IKelReceptorAnchor::kIid), kResOk);
    // The count goes up with each accepted connection, null or not. After two nulls and two real
    // receptors it stands at 4, although the reader holds only two objects.
    EXPECT_EQ(receptorCount(), 2u);
    BufferSoundReceptor receptor(ReceptorMode::Plain);
    AnchorReceptor anchors;
    EXPECT_EQ(reader_->ConnectReceptor(static_cast<IKelReceptorSoundBuffer*>(&receptor), &IKelReceptorSoundBuffer::kIid),
              kResOk);
    EXPECT_EQ(reader_->ConnectReceptor(&anchors, &IKelReceptorAnchor::kIid), kResOk);
    EXPECT_EQ(receptorCount(), 4u);
    dropReader();
}

TEST_F(StreamReaderTest, GetReceptorIsNotProvidedBelowTheCount) {
    // A marker that is never followed. It must still be there at the end, since none of the calls
    // may write the place.
    IKelUnknown* out = reinterpret_cast<IKelUnknown*>(0x1);
    EXPECT_EQ(reader_->GetReceptor(0, &out), kResIndexOutOfRange);
    StreamSoundReceptor receptor(ReceptorMode::Plain);
    ASSERT_EQ(reader_->ConnectReceptor(static_cast<IKelReceptorSoundStream*>(&receptor), &IKelReceptorSoundStream::kIid),
              kResOk);
    EXPECT_EQ(reader_->GetReceptor(0, &out), kResNotImplemented);
    // The index is compared as a signed number: -1 is below the count of 1 and so gets the same
    // answer as index 0, while 1 is out of range.
    EXPECT_EQ(reader_->GetReceptor(-1, &out), kResNotImplemented);
    EXPECT_EQ(reader_->GetReceptor(1, &out), kResIndexOutOfRange);
    EXPECT_EQ(out, reinterpret_cast<IKelUnknown*>(0x1));
    dropReader();
}

TEST_F(StreamReaderTest, ReadStreamWithoutAStreamIsRefused) {
    EXPECT_EQ(reader_->ReadStream(nullptr), kResBadParameter);
}

TEST_F(StreamReaderTest, UnusedOperationsDoNothing) {
    EXPECT_EQ(reader_->StreamReaderOp8(nullptr, nullptr), kResOk);
    EXPECT_EQ(reader_->StreamReaderOp9(nullptr, nullptr), kResOk);
    EXPECT_EQ(reader_->StreamReaderOp10(nullptr, nullptr, nullptr), kResOk);
    EXPECT_EQ(reader_->StreamReaderOp11(nullptr, nullptr), kResOk);
}

// Each expected commit is the smaller of the buffer size and what remains: 250 bytes through a
// buffer of 100 give 100, 100 and 50.
struct CopyCase {
    std::uint32_t bufferSize;
    std::uint32_t count;
    std::vector<std::uint32_t> commits;
};

class CopyTest : public StreamReaderTest, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(CopyTest, CopiesInBuffersOfTheReceptorsSize) {
    const CopyCase& c = GetParam();
    auto* source = new MemoryStream(Ramp(c.count));
    BufferSoundReceptor receptor(ReceptorMode::Plain, false, c.bufferSize);
    EXPECT_EQ(reader_->CopyToReceptor(source, &receptor, c.count), kResOk);
    EXPECT_EQ(receptor.commits(), c.commits);
    EXPECT_EQ(receptor.received().bytes, Ramp(c.count));
    // Every request names what remains.
    std::uint32_t remaining = c.count;
    // Guards the indexing below, and shows that there is exactly one buffer request for each
    // commit.
    ASSERT_EQ(receptor.requests().size(), c.commits.size());
    for (std::size_t i = 0; i < c.commits.size(); ++i) {
        // The receptor is told the whole remainder, not a buffer's worth: for 250 bytes the
        // requests are 250, 150 and 50.
        EXPECT_EQ(receptor.requests()[i], remaining);
        remaining -= c.commits[i];
    }
    // The source was never asked for more than remained: no short read.
    EXPECT_EQ(source->position(), c.count);
    source->Release();
}

// Covers several full buffers with a rest, a buffer of one byte, a buffer larger than the whole
// copy, an exact fit, and a copy of nothing, which must make no request.
INSTANTIATE_TEST_SUITE_P(BufferSizes, CopyTest,
                         ::testing::Values(CopyCase{100, 250, {100, 100, 50}}, CopyCase{1, 3, {1, 1, 1}},
                                           CopyCase{7, 20, {7, 7, 6}}, CopyCase{4096, 13, {13}},
                                           CopyCase{13, 13, {13}}, CopyCase{3, 0, {}}));

TEST_F(StreamReaderTest, CopyOfNothingMakesNoCalls) {
    // Recording is on during the call, so an empty trace shows that a zero count returns before
    // any recorded host call is made.
    hostkit::Faults::instance().record(true);
    EXPECT_EQ(reader_->CopyToReceptor(nullptr, nullptr, 0), kResOk);
    EXPECT_TRUE(hostkit::Faults::instance().trace().empty());
}

// A stream that reports a count of its own choosing after a good read.
class MisreportingStream : public MemoryStream {
public:
    MisreportingStream(std::vector<std::uint8_t> bytes, std::uint32_t extra) : MemoryStream(std::move(bytes)), extra_(extra) {}
    // The bytes in the buffer are genuine; only the reported count is raised. The copy has to
    // judge that count itself, because the return code is the one of the ordinary read.
    KelResult KEL_CALL Read(void* buffer, std::uint32_t count, std::uint32_t* actual) override {
        const KelResult r = MemoryStream::Read(buffer, count, actual);
        if (actual != nullptr) *actual += extra_;
        return r;
    }

private:
    std::uint32_t extra_;
};

TEST_F(StreamReaderTest, AReadReportingMoreThanAskedEndsTheCopyUncommitted) {
    // Ten bytes in the stream, but the copy is told of 25: the stream's
    // inflated count is more than the buffer it was given.
    auto* source = new MisreportingStream(Ramp(10), 5);
    BufferSoundReceptor receptor(ReceptorMode::Plain, false, 4);
    // The first read asks for 4 bytes, the size of the buffer, and hears of 4 + 5 = 9. Committing
    // 9 would claim bytes beyond the buffer's end.
    EXPECT_EQ(reader_->CopyToReceptor(source, &receptor, 25), kResBadParameter);
    EXPECT_TRUE(receptor.commits().empty());
    source->Release();
}

TEST_F(StreamReaderTest, AReadReportingMoreThanRemainsEndsTheCopyUncommitted) {
    // The buffer is large, the ask is the 6 remaining bytes; 7 are reported.
    auto* source = new MisreportingStream(Ramp(6), 1);
    BufferSoundReceptor receptor(ReceptorMode::Plain, false, 64);
    // Seven bytes would fit the buffer of 64, so comparing with the buffer size is not enough. The
    // reported count has to be held against the 6 that were asked for.
    EXPECT_EQ(reader_->CopyToReceptor(source, &receptor, 6), kResBadParameter);
    EXPECT_TRUE(receptor.commits().empty());
    source->Release();
}

TEST_F(StreamReaderTest, AReadDeliveringNothingEndsTheCopy) {
    auto* source = new MemoryStream(Ramp(30));
    BufferSoundReceptor receptor(ReceptorMode::Plain, false, 10);
    // The second read succeeds with 0 bytes while 20 remain.
    hostkit::Faults::instance().failCall(2, hostkit::FaultKind::Empty, hostkit::kResInjected, "HostStream::Read");
    // A successful read of 0 bytes makes no progress, so a loop that only looked at the return
    // code would repeat it for as long as the stream kept answering that way.
    EXPECT_EQ(reader_->CopyToReceptor(source, &receptor, 30), kResEndOfData);
    EXPECT_EQ(receptor.commits(), std::vector<std::uint32_t>{10});
    source->Release();
}

TEST_F(StreamReaderTest, AStreamShorterThanTheCountEndsWithEndOfData) {
    // 15 bytes where 20 were promised: the last read cannot be filled.
    auto* source = new MemoryStream(Ramp(15));
    BufferSoundReceptor receptor(ReceptorMode::Plain, false, 10);
    // The second read wants 10 bytes and only 5 are left. Those 5 are not committed: a buffer
    // counts only when its read was filled.
    EXPECT_EQ(reader_->CopyToReceptor(source, &receptor, 20), kResEndOfData);
    EXPECT_EQ(receptor.commits(), std::vector<std::uint32_t>{10});
    source->Release();
}

TEST_F(StreamReaderTest, AnEmptyBufferEndsTheCopy) {
    auto* source = new MemoryStream(Ramp(5));
    BufferSoundReceptor receptor(ReceptorMode::Plain, false, 0);
    EXPECT_EQ(reader_->CopyToReceptor(source, &receptor, 5), kResBadParameter);
    // The size of the buffer is checked before the source is touched, so the stream keeps its
    // position.
    EXPECT_EQ(source->reads(), 0);
    source->Release();
}

// nth counts the calls of the named operation from 1.
struct CopyFault {
    const char* op;
    std::uint64_t nth;
    std::vector<std::uint32_t> commits;  // what stays committed
};

class CopyFaultTest : public StreamReaderTest, public ::testing::WithParamInterface<CopyFault> {};

TEST_P(CopyFaultTest, AFailingCallEndsTheCopyWithItsCode) {
    const CopyFault& f = GetParam();
    // With buffers of 10, the 25 bytes take three rounds of 10, 10 and 5, each with one GetBuffer,
    // one Read and one CommitBuffer. A third call of any of them therefore exists to fail.
    auto* source = new MemoryStream(Ramp(25));
    BufferSoundReceptor receptor(ReceptorMode::Plain, false, 10);
    hostkit::Faults::instance().failCall(f.nth, hostkit::FaultKind::Fail, hostkit::kResInjected, f.op);
    EXPECT_EQ(reader_->CopyToReceptor(source, &receptor, 25), hostkit::kResInjected);
    // Buffers committed before the failure stay with the receptor; nothing is taken back.
    EXPECT_EQ(receptor.commits(), f.commits);
    source->Release();
}

// A failure in round n leaves n - 1 commits whichever of the three calls fails, since a commit
// that fails is not counted: round 2 leaves {10} and round 3 leaves {10, 10}.
INSTANTIATE_TEST_SUITE_P(
    Faults, CopyFaultTest,
    ::testing::Values(CopyFault{"Receptor::GetBuffer", 1, {}}, CopyFault{"Receptor::GetBuffer", 3, {10, 10}},
                      CopyFault{"HostStream::Read", 1, {}}, CopyFault{"HostStream::Read", 2, {10}},
                      CopyFault{"Receptor::CommitBuffer", 1, {}}, CopyFault{"Receptor::CommitBuffer", 3, {10, 10}}));

}  // namespace
