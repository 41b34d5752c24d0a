// The support-file enumerator names the decoder component's file, as far as
// the host can describe it, and releases the host's support-file service on
// every path.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hostkit/core/host_results.h"
#include "kel/ids.h"
#include "kel/module_interfaces.h"
#include "tests/support/session_fixture.h"

namespace {

using qrbtest::SessionTest;

// The host kit's trace names for these operations. calls() compares them as whole strings and
// failCall() is armed with them, so a name that differs by one letter would count as 0 calls.
constexpr char kQueryInterface[] = "HostCallback::QueryInterface";
constexpr char kGetSupportFile[] = "HostSupportFiles::GetSupportFile";
constexpr KelResult kRefused = 0x8004CAFEu;
// Fills the entry before each test; a byte that no longer holds this value shows that something
// was written there.
constexpr unsigned char kFill = 0x5A;
// Neither 0 nor 1, the two counts the tests expect, so a call that leaves its output alone is
// noticed.
constexpr std::uint32_t kCountBefore = 7;

class FileEnumeratorTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        // A fatal assertion in the base SetUp ends that function alone, so the failure has to be
        // asked for before the session is used.
        if (HasFatalFailure()) return;
        files_ = make<IKelPlSupportFileEnumerator>(kFileEnumClassId, IKelPlSupportFileEnumerator::kIid);
        ASSERT_NE(files_, nullptr);
        std::memset(&entry_, kFill, sizeof(entry_));
        // Turned on once the enumerator exists, to keep the host calls made while creating it out
        // of the counts.
        hostkit::Faults::instance().record(true);
    }
    void TearDown() override {
        // TearDown also runs after a failed SetUp, when files_ may still be null.
        if (files_ != nullptr) files_->Release();
        SessionTest::TearDown();
    }

    void describeDecoder() { host().setComponentFile(kDecoderClassId, kDecoderFile); }

    // The host's support-file service was obtained and nothing of it is left.
    void expectServiceReleased() {
        EXPECT_EQ(hostkit::LiveObjects::instance().strays(), 0u) << "HostSupportFiles not released";
    }
    unsigned calls(const char* op) const {
        unsigned n = 0;
        for (const std::string& seen : hostkit::Faults::instance().trace()) n += seen == op;
        return n;
    }
    bool entryUntouched() const {
        const auto* bytes = reinterpret_cast<const unsigned char*>(&entry_);
        for (std::size_t i = 0; i < sizeof(entry_); ++i)
            if (bytes[i] != kFill) return false;
        return true;
    }

    static constexpr const char* kDecoderFile = "/opt/host/components/qrb-decoder.component";
    IKelPlSupportFileEnumerator* files_ = nullptr;
    hostkit::SupportFileEntry entry_;
};

TEST_F(FileEnumeratorTest, CountIsOneWhenTheHostDescribesTheDecoder) {
    describeDecoder();
    std::uint32_t count = kCountBefore;
    EXPECT_EQ(files_->GetFileCount(&count), kResOk);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(calls(kQueryInterface), 1u);
    EXPECT_EQ(calls(kGetSupportFile), 1u);
    expectServiceReleased();
}

TEST_F(FileEnumeratorTest, CountIsZeroWhenTheHostCannotDescribeTheDecoder) {
    std::uint32_t count = kCountBefore;
    // The service is reached and asked, and the count is overwritten with 0 although the call
    // reports an error.
    EXPECT_EQ(files_->GetFileCount(&count), hostkit::kResHostNotFound);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(calls(kGetSupportFile), 1u);
    expectServiceReleased();
}

TEST_F(FileEnumeratorTest, CountFailsWithTheHostsCodes) {
    describeDecoder();
    // The two steps are refused in turn. When GetSupportFile is refused the service has already
    // been obtained, so that round checks the release on the error path.
    for (const char* op : {kQueryInterface, kGetSupportFile}) {
        SCOPED_TRACE(op);
        hostkit::Faults::instance().failCall(1, hostkit::FaultKind::Fail, kRefused, op);
        std::uint32_t count = kCountBefore;
        EXPECT_EQ(files_->GetFileCount(&count), kRefused);
        EXPECT_EQ(count, 0u);
        expectServiceReleased();
    }
}

TEST_F(FileEnumeratorTest, EntryZeroIsTheHostsDescriptionOfTheDecoder) {
    describeDecoder();
    EXPECT_EQ(files_->GetFileEntry(0, &entry_), kResOk);
    EXPECT_EQ(entry_.size, sizeof(entry_));
    EXPECT_STREQ(entry_.path, kDecoderFile);
    expectServiceReleased();
}

TEST_F(FileEnumeratorTest, EntryZeroHandsBackTheHostsResultUnchanged) {
    EXPECT_EQ(files_->GetFileEntry(0, &entry_), hostkit::kResHostNotFound);
    expectServiceReleased();

    describeDecoder();
    hostkit::Faults::instance().failCall(1, hostkit::FaultKind::Fail, kRefused, kGetSupportFile);
    EXPECT_EQ(files_->GetFileEntry(0, &entry_), kRefused);
    // The entry is not refilled between the two calls, so this covers the not-found call as well
    // as the refused one.
    EXPECT_TRUE(entryUntouched());
    expectServiceReleased();
}

TEST_F(FileEnumeratorTest, OtherIndexesAreRefusedAndLeaveTheEntryUntouched) {
    describeDecoder();
    for (std::int32_t index : {1, -1, 2, 0x7FFFFFFF}) {
        SCOPED_TRACE(index);
        // Without this the counts would add up over the rounds, and the second index would see 2
        // queries.
        hostkit::Faults::instance().clearTrace();
        EXPECT_EQ(files_->GetFileEntry(index, &entry_), kResBadParameter);
        EXPECT_TRUE(entryUntouched());
        EXPECT_EQ(calls(kQueryInterface), 1u) << "the service is obtained first";
        EXPECT_EQ(calls(kGetSupportFile), 0u);
        expectServiceReleased();
    }
}

TEST_F(FileEnumeratorTest, EntryFailsWhenTheServiceCannotBeHad) {
    describeDecoder();
    // Index 1 would otherwise give kResBadParameter; the refusal comes back instead because the
    // service is obtained before the index is judged.
    for (std::int32_t index : {0, 1}) {
        SCOPED_TRACE(index);
        hostkit::Faults::instance().failCall(1, hostkit::FaultKind::Fail, kRefused, kQueryInterface);
        EXPECT_EQ(files_->GetFileEntry(index, &entry_), kRefused);
        EXPECT_TRUE(entryUntouched());
    }
}

}  // namespace
