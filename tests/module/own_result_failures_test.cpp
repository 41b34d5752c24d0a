// The agent's callers check the results of its sound-stream receptor's
// AttachReceptor, SetAnchorList and GetReceived, which never fail in the
// module itself. The module built with its own-results seam lets a test fail
// each of them once: the export ends with that code before anything is
// written, the anchor receptor keeps the list it had, and nothing is left
// alive (the fixture checks). The next export of the same writer succeeds.
#include <gtest/gtest.h>

#include <string>

#include "hostkit/core/shared_library.h"
#include "module/export/agent_receptor.h"
#include "module/export/own_results.h"
#include "tests/support/export_support.h"

namespace {

using hostkit::Dict;
using hostkit::kResInjected;
using qrbtest::TestSource;

using FailOnceFn = void (*)(int call, KelResult code);

class OwnResultTest : public qrbtest::ExportTest {
protected:
    void SetUp() override {
        hostkit::Faults::instance().reset();
        std::string error;
        session_ = hostkit::HostSession::open(QRB_SEAMED_MODULE_PATH, &error, makeCodecs());
        ASSERT_TRUE(session_) << error;
        // A second reference to the loaded library, to find the seam in it.
        library_ = hostkit::OpenSharedLibrary(QRB_SEAMED_MODULE_PATH, &error);
        ASSERT_NE(library_, nullptr) << error;
        failOnce_ = reinterpret_cast<FailOnceFn>(hostkit::FindLibrarySymbol(library_, "QrbFailOwnResultOnce"));
        ASSERT_NE(failOnce_, nullptr) << "the seamed module has no seam";
    }
    void TearDown() override {
        ExportTest::TearDown();
        if (library_ != nullptr) hostkit::CloseSharedLibrary(library_);
    }

    void failOnce(OwnResult call) { failOnce_(static_cast<int>(call), kResInjected); }

private:
    void* library_ = nullptr;
    FailOnceFn failOnce_ = nullptr;
};

struct ExportRow {
    const char* name;
    OwnResult failing;
    bool anchors;
};

TEST_F(OwnResultTest, EachFailingResultEndsTheExportBeforeAnythingIsWritten) {
    const ExportRow rows[] = {
        {"AttachReceptor", OwnResult::ReceptorAttach, false},
        {"AttachReceptor with anchors", OwnResult::ReceptorAttach, true},
        {"SetAnchorList", OwnResult::ReceptorSetAnchorList, true},
        {"GetReceived", OwnResult::ReceptorGetReceived, false},
        {"GetReceived with anchors", OwnResult::ReceptorGetReceived, true},
    };
    for (const ExportRow& row : rows) {
        IKelWriter* writer = newWriter();
        ASSERT_NE(writer, nullptr);
        auto* source = new TestSource();
        source->description = qrbtest::PcmDescription(22050, 1, 4);
        source->data.assign(8, 1);
        if (row.anchors) source->anchors = {{1, "one"}, {2, "two"}};
        conversion_->bytes.assign(8, 2);
        ASSERT_EQ(writer->SetSource(source), kResOk);
        auto* failed = new qrbtest::RecordingFile();
        failOnce(row.failing);
        EXPECT_EQ(writer->ExportToStream(failed), kResInjected) << row.name;
        EXPECT_TRUE(failed->bytes().empty()) << row.name;
        auto* next = new qrbtest::RecordingFile();
        EXPECT_EQ(writer->ExportToStream(next), kResOk) << row.name;
        const std::size_t anchorBytes = row.anchors ? 2 * qrbtest::kAnchorBytes : 0;
        EXPECT_EQ(next->bytes().size(), qrbtest::kHeaderBytes + anchorBytes + 8) << row.name;
        next->Release();
        failed->Release();
        source->Release();
        writer->Release();
    }
}

TEST_F(OwnResultTest, AFailingSetAnchorListKeepsTheAnchorReceptorsList) {
    IQrbReceptorSoundStream* sound = make<IQrbReceptorSoundStream>(kAgentClassId, IKelReceptorSoundStream::kIid);
    IKelReceptorAnchor* anchors = make<IKelReceptorAnchor>(kAgentClassId, IKelReceptorAnchor::kIid);
    ASSERT_NE(sound, nullptr);
    ASSERT_NE(anchors, nullptr);
    ASSERT_EQ(anchors->AttachReceptor(sound), kResOk);
    failOnce(OwnResult::ReceptorSetAnchorList);
    EXPECT_EQ(anchors->BeginAnchors(nullptr, nullptr), kResInjected);
    // No list was begun.
    auto* anchor = new Dict();
    EXPECT_EQ(anchors->PutAnchor(anchor), kResAnchorsNotBegun);
    ASSERT_EQ(anchors->BeginAnchors(nullptr, nullptr), kResOk);
    ASSERT_EQ(anchors->PutAnchor(anchor), kResOk);
    failOnce(OwnResult::ReceptorSetAnchorList);
    EXPECT_EQ(anchors->BeginAnchors(nullptr, nullptr), kResInjected);
    // The list begun before is still the one being filled: the anchor is in it twice.
    EXPECT_EQ(anchors->PutAnchor(anchor), kResOk);
    EXPECT_EQ(anchor->refCount(), 3u);
    anchor->Release();
    anchors->Release();
    sound->Release();
}

}  // namespace
