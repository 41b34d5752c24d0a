// The reader's table of operations, and how Import treats the file stream.
#include <gtest/gtest.h>

#include "hostkit/core/faults.h"
#include "kel/ids.h"
#include "kel/ref.h"
#include "tests/support/import_session.h"
#include "tests/support/qrb_builder_import.h"
#include "tests/support/session_fixture.h"

namespace {

using hostkit::BufferSoundReceptor;
using hostkit::ReceptorMode;
using hostkit::StreamSoundReceptor;
using qrbtest::ImportRun;
using qrbtest::SessionTest;

// Gives each test a reader made through the module, with no file set. Tests that need a whole
// import build an ImportRun, which has a reader of its own.
class ReaderTest : public SessionTest {
protected:
    // The base class comes first because make needs the session that it sets up.
    void SetUp() override {
        SessionTest::SetUp();
        reader_ = make<IKelReader>(kAgentClassId, IKelReader::kIid);
        ASSERT_NE(reader_, nullptr);
    }
    void TearDown() override {
        // The reader has to go before the base class checks that nothing is left alive. The null
        // test matters because GoogleTest calls TearDown even after the assertion in SetUp has
        // failed.
        if (reader_ != nullptr) reader_->Release();
        SessionTest::TearDown();
    }
    // A small valid file: generation 3, one anchor, a few data bytes.
    std::string smallFile() {
        qrbtest::ImportQrbSpec spec;
        spec.anchors = {{1000, "one"}};
        spec.data = {1, 2, 3, 4, 5, 6, 7};
        return qrbtest::ScratchFile("small.qrb", qrbtest::BuildImportQrb(spec));
    }
    IKelReader* reader_ = nullptr;
};

TEST_F(ReaderTest, OffersTheTwoSoundReceptorKinds) {
    std::uint32_t count = 0;
    EXPECT_EQ(reader_->GetReceptorTypeCount(&count), kResOk);
    EXPECT_EQ(count, 2u);
    KelGuid iid{};
    EXPECT_EQ(reader_->GetReceptorType(0, &iid), kResOk);
    EXPECT_EQ(iid, IKelReceptorSoundStream::kIid);
    EXPECT_EQ(reader_->GetReceptorType(1, &iid), kResOk);
    EXPECT_EQ(iid, IKelReceptorSoundBuffer::kIid);
    // Valid indices are 0 and 1, so 2 is the first one past the end and -1 tests the signed side.
    // The output is filled beforehand to show that a refused index leaves it alone.
    for (std::int32_t bad : {2, -1}) {
        KelGuid untouched = kAgentClassId;
        EXPECT_EQ(reader_->GetReceptorType(bad, &untouched), kResBadParameter);
        EXPECT_EQ(untouched, kAgentClassId);
    }
}

TEST_F(ReaderTest, UnsupportedOperationsAnswerAsTheTableSays) {
    // The value 77 is put back before each call that takes it, so a 0 afterwards was really stored
    // by that call and is not left over from the one before.
    std::uint32_t value = 77;
    EXPECT_EQ(reader_->ReaderOp9(5, &value), kResBadParameter);
    EXPECT_EQ(value, 0u);
    // Calling twice with the same arguments ties the result both to the literal number and to the
    // named constant, so changing the constant's value would be noticed.
    EXPECT_EQ(reader_->ReaderOp10(1, 2), 0x000412C3u);
    EXPECT_EQ(reader_->ReaderOp10(1, 2), kResNoReceptorInfo);
    value = 77;
    EXPECT_EQ(reader_->ReaderOp11(&value), kResBadParameter);
    EXPECT_EQ(value, 0u);
    char text[8] = "abcdefg";
    value = 77;
    EXPECT_EQ(reader_->ReaderOp12(3, text, &value), kResBadParameter);
    // The buffer starts out non-empty, so a terminator in its first place shows that the operation
    // stored an empty string although it failed.
    EXPECT_EQ(text[0], '\0');
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(reader_->ReaderOp13(9), kResBadParameter);
    EXPECT_EQ(reader_->SetOptions(nullptr), kResOk);
}

TEST_F(ReaderTest, OptionsAreANewEmptyDictionaryEveryTime) {
    HostDict* first = nullptr;
    HostDict* second = nullptr;
    ASSERT_EQ(reader_->GetOptions(&first), kResOk);
    ASSERT_EQ(reader_->GetDefaultOptions(&second), kResOk);
    ASSERT_NE(first, nullptr);
    // The comparison means something only while both dictionaries are alive: had the first been
    // released earlier, the second could have been given the same address.
    EXPECT_NE(first, second);
    std::uint32_t count = 9;
    EXPECT_EQ(first->Count(&count), kResOk);
    EXPECT_EQ(count, 0u);
    first->Release();
    second->Release();
}

TEST_F(ReaderTest, OptionsFailureStoresNull) {
    // These are the two host calls behind the options, getting the sound services and asking them
    // for a dictionary. Each is failed in its own round.
    for (const char* op : {"HostCallback::CreateInstance", "SoundServices::NewDictionary"}) {
        SCOPED_TRACE(op);
        hostkit::Faults::instance().failCall(1, hostkit::FaultKind::Fail, hostkit::kResInjected, op);
        // A non-null marker that is never dereferenced. It shows that null is stored on failure,
        // so a caller is not left with a stale pointer.
        HostDict* options = reinterpret_cast<HostDict*>(0x1);
        EXPECT_EQ(reader_->GetOptions(&options), hostkit::kResInjected);
        EXPECT_EQ(options, nullptr);
        hostkit::Faults::instance().reset();
    }
}

TEST_F(ReaderTest, SetFileKeepsItsOwnReferenceAndNullIsHandedToTheHost) {
    // The count goes from 1 at creation to 2 when the reader takes its reference, and back to 1
    // when SetFile(nullptr) drops it. The Release below then gives up the test's own reference.
    auto* file = new hostkit::FileRef(smallFile());
    ASSERT_EQ(reader_->SetFile(file), kResOk);
    EXPECT_EQ(file->refCount(), 2u);
    ASSERT_EQ(reader_->SetFile(nullptr), kResOk);
    EXPECT_EQ(file->refCount(), 1u);
    file->Release();
    // The host's file access refuses a null file; Import returns its code.
    StreamSoundReceptor receptor(ReceptorMode::Plain);
    EXPECT_EQ(reader_->Import(static_cast<IKelReceptorSoundStream*>(&receptor), &IKelReceptorSoundStream::kIid),
              kResBadParameter);
    EXPECT_EQ(receptor.received().negotiations, 0);
}

TEST_F(ReaderTest, ImportRefusesAMissingReceptor) {
    ImportRun run(module(), smallFile());
    EXPECT_EQ(run.reader->Import(nullptr, &IKelReceptorSoundStream::kIid), kResBadParameter);
    // No stream was handed out, so the receptor is checked before the file is touched.
    EXPECT_EQ(run.stream(), nullptr);
}

TEST_F(ReaderTest, OpenFileStreamPassesTheQrbFormatCode) {
    auto* file = new hostkit::FileRef(smallFile());
    HostStream* stream = nullptr;
    // Success here depends on the format code, since the host's file access refuses open
    // parameters with another one, as the last test of this suite shows.
    ASSERT_EQ(reader_->OpenFileStream(file, &stream), kResOk);
    ASSERT_NE(stream, nullptr);
    // The file reference remembers the stream last made for it, which proves that the caller got
    // the host's own stream and not a wrapper.
    EXPECT_EQ(stream, file->lastReadStream());
    stream->Release();
    file->Release();
}

TEST_F(ReaderTest, MissingOrUnreadableFilesFailTheImport) {
    const std::string missing = qrbtest::ScratchPath("ReaderTest.missing.qrb");
    // A directory exists but cannot be read as a file, which is a different failure from a missing
    // path.
    const std::string directory = std::string(QRB_BINARY_DIR);
    for (const std::string& path : {missing, directory}) {
        SCOPED_TRACE(path);
        ImportRun run(module(), path);
        StreamSoundReceptor receptor(ReceptorMode::Plain);
        // The two paths may fail with different codes, so only success is ruled out below.
        const KelResult r = run.import(static_cast<IKelReceptorSoundStream*>(&receptor), IKelReceptorSoundStream::kIid);
        EXPECT_NE(r, kResOk);
        EXPECT_EQ(receptor.received().negotiations, 0);
        // The stream object is made before it is opened. It therefore exists even for a missing
        // file, and just has to be closed at the end.
        ASSERT_NE(run.stream(), nullptr);
        EXPECT_FALSE(run.stream()->isOpen());
    }
}

TEST_F(ReaderTest, TheFormatLookupDecidesTheOpenParameters) {
    // An unknown name is refused by the host's lookup.
    KelRef<FormatLookup> lookup;
    ASSERT_EQ(lookup.createFrom(host().callback(), kFileServicesClassId), kResOk);
    std::uint16_t code = 0;
    EXPECT_NE(lookup->LookupFormat("kKelCfFormat_NOPE", &code), kResOk);
    EXPECT_EQ(code, 0u);
    ASSERT_EQ(lookup->LookupFormat(kKelCfFormat_QRB, &code), kResOk);
    EXPECT_NE(code, 0u);
    // Open parameters of another format are refused by the file access.
    KelRef<FileAccess> access;
    ASSERT_EQ(access.createFrom(host().callback(), kFileServicesClassId), kResOk);
    auto* file = new hostkit::FileRef(smallFile());
    // The sum is computed as int, so the braces need the cast to accept it. Even if code were
    // 0xFFFF, the result would wrap to 0 and still differ from code.
    KelOpenSpec spec{static_cast<std::uint16_t>(code + 1), 0, 0, 1, 0xFFFFFFFFu, 0x7FFFFFFFu};
    HostStream* stream = nullptr;
    EXPECT_NE(access->NewReadStream(file, &spec, &stream), kResOk);
    EXPECT_EQ(stream, nullptr);
    // Nothing but the format code changes between the two calls, so the code alone decided the
    // refusal.
    spec.formatCode = code;
    ASSERT_EQ(access->NewReadStream(file, &spec, &stream), kResOk);
    stream->Release();
    file->Release();
}

}  // namespace
