// The writer calls its own operations through its table of operations: an
// export asks the writer itself for the sound-stream receptor (operation 0)
// and WriteQrb takes the options with GetOptions (operation 7). A writer
// given a copy of its table with one of these replaced shows that the export
// checks each answer: a receptor that is not the agent's own, or a failing
// GetOptions, ends the export with its code before anything is written, and
// nothing is left alive.
#include <gtest/gtest.h>

#include <cstring>

#include "hostkit/core/host_receptors.h"
#include "tests/support/export_support.h"

namespace {

using hostkit::kResInjected;
using qrbtest::ExportTest;
using qrbtest::TestSource;

using Entry = void (*)();

// The words of a table that come before its first operation (the offset to
// the object's start and its type), copied so that the copy reads as the
// original does everywhere.
constexpr std::size_t kTablePrefixWords = 2;
// IKelUnknown's three operations and IKelWriter's eleven.
constexpr std::size_t kWriterOperations = 14;
constexpr std::size_t kQueryInterfaceOp = 0;
constexpr std::size_t kGetOptionsOp = 7;

// A copy of a writer's table that the writer is switched to while it lives.
class ReplacedTable {
public:
    explicit ReplacedTable(IKelWriter* writer) : writer_(writer) {
        std::memcpy(&original_, static_cast<void*>(writer), sizeof(original_));
        std::memcpy(words_, original_ - kTablePrefixWords, sizeof(words_));
        Entry* operations = words_ + kTablePrefixWords;
        std::memcpy(static_cast<void*>(writer), &operations, sizeof(operations));
    }
    ~ReplacedTable() { std::memcpy(static_cast<void*>(writer_), &original_, sizeof(original_)); }
    ReplacedTable(const ReplacedTable&) = delete;
    ReplacedTable& operator=(const ReplacedTable&) = delete;

    template <class Fn>
    void replace(std::size_t op, Fn fn) {
        words_[kTablePrefixWords + op] = reinterpret_cast<Entry>(fn);
    }
    template <class Fn>
    Fn original(std::size_t op) const {
        return reinterpret_cast<Fn>(original_[op]);
    }

private:
    IKelWriter* writer_;
    Entry* original_ = nullptr;
    Entry words_[kTablePrefixWords + kWriterOperations];
};

typedef KelResult(KEL_CALL* QueryFn)(IKelWriter*, const KelGuid*, void**);

QueryFn gQuery = nullptr;

// Answers the query for the sound-stream receptor with one of the host's.
KelResult KEL_CALL QueryAnsweringWithAHostReceptor(IKelWriter* self, const KelGuid* iid, void** out) {
    if (iid != nullptr && *iid == IKelReceptorSoundStream::kIid) {
        *out = static_cast<IKelReceptorSoundStream*>(new hostkit::StreamSoundReceptor(hostkit::ReceptorMode::Plain));
        return kResOk;
    }
    return gQuery(self, iid, out);
}

KelResult KEL_CALL FailingGetOptions(IKelWriter*, HostDict** options) {
    *options = nullptr;
    return kResInjected;
}

class WriterOwnTableTest : public ExportTest {
protected:
    // An export to a memory stream of a writer whose table `change` edits.
    KelResult exportWith(const std::function<void(ReplacedTable&)>& change, std::vector<std::uint8_t>& written) {
        IKelWriter* writer = newWriter();
        if (writer == nullptr) return kResNotImplemented;
        auto* source = new TestSource();
        source->description = qrbtest::PcmDescription(22050, 1, 4);
        source->data.assign(8, 1);
        source->anchors = {{1, "one"}};
        conversion_->bytes.assign(8, 2);
        KelResult r = writer->SetSource(source);
        auto* file = new qrbtest::RecordingFile();
        if (r == kResOk) {
            ReplacedTable table(writer);
            change(table);
            r = writer->ExportToStream(file);
        }
        written = file->bytes();
        file->Release();
        source->Release();
        writer->Release();
        return r;
    }
};

TEST_F(WriterOwnTableTest, TheUnchangedCopyExportsAsTheWriterDoes) {
    std::vector<std::uint8_t> written;
    EXPECT_EQ(exportWith([](ReplacedTable&) {}, written), kResOk);
    EXPECT_EQ(written.size(), qrbtest::kHeaderBytes + qrbtest::kAnchorBytes + 8);
}

TEST_F(WriterOwnTableTest, AReceptorThatIsNotTheAgentsOwnEndsTheExport) {
    std::vector<std::uint8_t> written;
    const KelResult r = exportWith(
        [](ReplacedTable& table) {
            gQuery = table.original<QueryFn>(kQueryInterfaceOp);
            table.replace(kQueryInterfaceOp, &QueryAnsweringWithAHostReceptor);
        },
        written);
    EXPECT_EQ(r, kResNoInterface);
    EXPECT_TRUE(written.empty());
}

TEST_F(WriterOwnTableTest, AFailingGetOptionsEndsTheExportBeforeAnythingIsWritten) {
    std::vector<std::uint8_t> written;
    const KelResult r =
        exportWith([](ReplacedTable& table) { table.replace(kGetOptionsOp, &FailingGetOptions); }, written);
    EXPECT_EQ(r, kResInjected);
    EXPECT_TRUE(written.empty());
}

}  // namespace
