// The writer's receptor kinds, source rules, options and export entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/support/export_support.h"

namespace {

using hostkit::Dict;
using hostkit::Faults;
using hostkit::FaultKind;
using hostkit::kResInjected;
using qrbtest::ExportTest;
using qrbtest::TestSource;

// Valid indices run from 0 to count - 1. With a count of 1, index 0 answers and index 1 is the
// first one out of range.
TEST_F(ExportTest, ProvidesTheSoundStreamReceptorKindAlone) {
    IKelWriter* writer = newWriter();
    ASSERT_NE(writer, nullptr);
    std::uint32_t count = 0;
    EXPECT_EQ(writer->GetReceptorTypeCount(&count), kResOk);
    EXPECT_EQ(count, 1u);
    KelGuid iid{};
    EXPECT_EQ(writer->GetReceptorType(0, &iid), kResOk);
    EXPECT_EQ(iid, IKelReceptorSoundStream::kIid);
    // Cleared so that the identifier left by index 0 can't hide a write. After the refused index
    // the output must still be null, which shows that a failing call doesn't touch it.
    iid = kNullGuid;
    EXPECT_EQ(writer->GetReceptorType(1, &iid), kResBadParameter);
    EXPECT_EQ(iid, kNullGuid);
    // Starts at a nonzero value, so the 0 read back proves that the call wrote its output.
    std::uint32_t value = 7;
    EXPECT_EQ(writer->WriterOp9(5, &value), kResOk);
    EXPECT_EQ(value, 0u);
    writer->Release();
}

// One source and the SetSource result it must give. countFailure and typeFailure are the codes
// TestSource returns instead of answering the count or the type query, and 0 lets the query answer
// normally.
struct SourceCase {
    const char* name;
    std::vector<KelGuid> kinds;
    KelResult countFailure;
    KelResult typeFailure;
    KelResult expected;
};

// The writer has to look through the kinds a source offers: a stream listed second is still found,
// while a buffer alone or an empty list gives kResNoReceptor. An error from either query comes
// back with its own code and is not turned into kResNoReceptor.
TEST_F(ExportTest, SetSourceAcceptsOnlyReadersThatFeedASoundStream) {
    const SourceCase cases[] = {
        {"stream alone", {IKelReceptorSoundStream::kIid}, 0, 0, kResOk},
        {"buffer then stream", {IKelReceptorSoundBuffer::kIid, IKelReceptorSoundStream::kIid}, 0, 0, kResOk},
        {"buffer alone", {IKelReceptorSoundBuffer::kIid}, 0, 0, kResNoReceptor},
        {"no kinds", {}, 0, 0, kResNoReceptor},
        {"count fails", {IKelReceptorSoundStream::kIid}, kResInjected, 0, kResInjected},
        {"type fails", {IKelReceptorSoundStream::kIid}, 0, kResInjected, kResInjected},
    };
    for (const SourceCase& c : cases) {
        IKelWriter* writer = newWriter();
        ASSERT_NE(writer, nullptr);
        std::uint32_t value = 0;
        // WriterOp10 depends on a source being set. It refuses on a new writer and again after a
        // refused SetSource, and answers 0xFFFFFFFF once a source was accepted.
        EXPECT_EQ(writer->WriterOp10(&value), kResBadParameter) << c.name;
        EXPECT_EQ(writer->SetSource(nullptr), kResBadParameter);
        auto* source = new TestSource();
        source->kinds = c.kinds;
        source->countFailure = c.countFailure;
        source->typeFailure = c.typeFailure;
        EXPECT_EQ(writer->SetSource(source), c.expected) << c.name;
        // The writer holds the source only after success.
        EXPECT_EQ(source->refCount(), c.expected == kResOk ? 2u : 1u) << c.name;
        EXPECT_EQ(writer->WriterOp10(&value), c.expected == kResOk ? kResOk : kResBadParameter) << c.name;
        if (c.expected == kResOk) {
            EXPECT_EQ(value, 0xFFFFFFFFu);
        }
        // A refused source leaves an earlier one in place.
        if (c.expected != kResOk) {
            // The count of 2 is the test's reference plus the writer's. If SetSource let go of the
            // old source before it had checked the new one, the count would be 1 here.
            auto* good = new TestSource();
            ASSERT_EQ(writer->SetSource(good), kResOk);
            EXPECT_EQ(writer->SetSource(source), c.expected);
            EXPECT_EQ(good->refCount(), 2u);
            good->Release();
        }
        source->Release();
        writer->Release();
    }
}

TEST_F(ExportTest, DefaultOptionsAreFiveEntriesInOrder) {
    IKelWriter* writer = newWriter();
    ASSERT_NE(writer, nullptr);
    HostDict* first = nullptr;
    HostDict* second = nullptr;
    ASSERT_EQ(writer->GetDefaultOptions(&first), kResOk);
    ASSERT_EQ(writer->GetDefaultOptions(&second), kResOk);
    EXPECT_NE(first, second);
    auto* dict = hostkit::AsHostObject<Dict>(first);
    ASSERT_NE(dict, nullptr);
    const char* keys[] = {"NumCompressors", "ListCompressors", "PrefCompressor", "PrefFrameRate", "PrefBitsSample"};
    ASSERT_EQ(dict->entryCount(), 5u);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(dict->entryAt(i).key, keys[i]);
    std::int32_t value = 0;
    EXPECT_TRUE(dict->getInt("NumCompressors", value));
    EXPECT_EQ(value, 1);
    EXPECT_EQ(dict->getGuidList("ListCompressors"), std::vector<KelGuid>{kCompressorId});
    KelGuid guid{};
    EXPECT_TRUE(dict->getGuid("PrefCompressor", guid));
    EXPECT_EQ(guid, kCompressorId);
    EXPECT_TRUE(dict->getInt("PrefFrameRate", value));
    EXPECT_EQ(value, 22050);
    EXPECT_TRUE(dict->getInt("PrefBitsSample", value));
    EXPECT_EQ(value, 16);
    first->Release();
    second->Release();
    writer->Release();
}

TEST_F(ExportTest, OptionsAreTheWritersOwnDictionary) {
    IKelWriter* writer = newWriter();
    ASSERT_NE(writer, nullptr);
    HostDict* a = nullptr;
    HostDict* b = nullptr;
    ASSERT_EQ(writer->GetOptions(&a), kResOk);
    ASSERT_EQ(writer->GetOptions(&b), kResOk);
    EXPECT_EQ(a, b);
    EXPECT_EQ(hostkit::AsHostObject<Dict>(a)->entryCount(), 5u);
    b->Release();
    // Null is refused and the options stay.
    EXPECT_EQ(writer->SetOptions(nullptr), kResBadParameter);
    ASSERT_EQ(writer->GetOptions(&b), kResOk);
    EXPECT_EQ(a, b);
    b->Release();
    auto* replacement = new Dict();
    EXPECT_EQ(writer->SetOptions(replacement), kResOk);
    EXPECT_EQ(replacement->refCount(), 2u);
    ASSERT_EQ(writer->GetOptions(&b), kResOk);
    EXPECT_EQ(b, replacement);
    b->Release();
    replacement->Release();
    a->Release();
    writer->Release();
}

TEST_F(ExportTest, DefaultOptionFailuresLeaveNull) {
    IKelWriter* writer = newWriter();
    ASSERT_NE(writer, nullptr);
    struct Row {
        const char* op;
        std::uint64_t nth;
    };
    // The number counts calls of the named operation only. The default dictionary has five
    // entries, so Put 1, 3 and 5 stop the filling at the start, in the middle and at the last
    // entry.
    const Row rows[] = {{"HostCallback::CreateInstance", 1}, {"SoundServices::NewDictionary", 1},
                        {"HostDict::Put", 1},                {"HostDict::Put", 3},
                        {"HostDict::Put", 5}};
    for (const Row& row : rows) {
        // A non-null start value makes the null check below meaningful: the failing call itself
        // must have cleared the output.
        HostDict* options = reinterpret_cast<HostDict*>(1);
        Faults::instance().failCall(row.nth, FaultKind::Fail, kResInjected, row.op);
        EXPECT_EQ(writer->GetDefaultOptions(&options), kResInjected) << row.op << " " << row.nth;
        EXPECT_EQ(options, nullptr);
        Faults::instance().reset();
    }
    writer->Release();
}

TEST_F(ExportTest, NoWriterWithoutOptions) {
    for (const char* op : {"HostCallback::CreateInstance", "SoundServices::NewDictionary", "HostDict::Put"}) {
        Faults::instance().failCall(1, FaultKind::Fail, kResInjected, op);
        IKelWriter* writer = reinterpret_cast<IKelWriter*>(1);
        EXPECT_EQ(module().query(kAgentClassId, IKelWriter::kIid, reinterpret_cast<void**>(&writer)), kResInjected)
            << op;
        EXPECT_EQ(writer, nullptr);
        Faults::instance().reset();
        EXPECT_EQ(library().canUnloadNow(), kResOk) << op;
    }
}

TEST_F(ExportTest, ExportWithoutSourceTouchesNothing) {
    IKelWriter* writer = newWriter();
    ASSERT_NE(writer, nullptr);
    const std::string path = qrbtest::ScratchPath("no_source.qrb");
    auto* file = new hostkit::FileRef(path);
    // The empty trace shows that the missing source is noticed before the first recorded host
    // call, so no output stream is requested and no file appears on disk.
    Faults::instance().record(true);
    EXPECT_EQ(writer->ExportToFile(file), kResBadParameter);
    EXPECT_TRUE(Faults::instance().trace().empty());
    EXPECT_FALSE(std::filesystem::exists(path));
    auto* stream = new hostkit::MemoryStream();
    EXPECT_EQ(writer->ExportToStream(stream), kResBadParameter);
    EXPECT_TRUE(stream->bytes().empty());
    stream->Release();
    file->Release();
    writer->Release();
}

TEST_F(ExportTest, ExportToFileClosesTheStreamOnEveryPath) {
    IKelWriter* writer = newWriter();
    ASSERT_NE(writer, nullptr);
    auto* source = new TestSource();
    // Four mono frames of 2 bytes make 8 bytes, which matches the source data and the converted
    // bytes set below.
    source->description = qrbtest::PcmDescription(22050, 1, 4);
    source->data.assign(8, 0);
    conversion_->bytes.assign(8, 0x11);
    ASSERT_EQ(writer->SetSource(source), kResOk);
    auto* file = new hostkit::FileRef(qrbtest::ScratchPath("open_fails.qrb"));
    // The first call of each operation in a whole export, failed in turn.
    Faults::instance().record(true);
    // This successful run serves as a map: the place of an operation in its trace tells which call
    // to fail in the later runs, which make the same calls up to that point.
    ASSERT_EQ(writer->ExportToFile(file), kResOk);
    const std::vector<std::string> full = Faults::instance().trace();
    Faults::instance().reset();
    // streamMade tells whether the file stream already exists when the operation fails. If it
    // does, the export must flush and close it, even when Open itself was what failed; if not,
    // neither call may appear.
    struct Row {
        const char* op;
        bool streamMade;
    };
    const Row rows[] = {{"HostCallback::CreateInstance", false}, {"FileAccess::NewWriteStream", false},
                        {"HostStream::Open", true},              {"ClassObject::QueryInterface", true},
                        {"SoundServices::GetFormat", true},      {"HostStream::Write", true}};
    for (const Row& row : rows) {
        const auto at = std::find(full.begin(), full.end(), row.op);
        ASSERT_NE(at, full.end()) << row.op;
        // Trace positions start at 0 and failCall counts from 1, so an operation found at position
        // 2 is failed as call 3.
        const std::size_t nth = static_cast<std::size_t>(at - full.begin()) + 1;
        Faults::instance().failCall(nth);
        Faults::instance().record(true);
        EXPECT_EQ(writer->ExportToFile(file), kResInjected) << row.op;
        const auto& trace = Faults::instance().trace();
        // The failed call sits at position nth - 1, so this is the first entry after it. Only the
        // calls made in response to the failure are searched.
        const auto after = trace.begin() + static_cast<std::ptrdiff_t>(nth);
        const auto flush = std::find(after, trace.end(), "HostStream::Flush");
        const auto close = std::find(after, trace.end(), "HostStream::Close");
        EXPECT_EQ(flush != trace.end(), row.streamMade) << row.op;
        EXPECT_EQ(close != trace.end(), row.streamMade) << row.op;
        // Flush must come before Close. When no stream was made both are end(), and the equality
        // lets that case pass.
        EXPECT_TRUE(flush <= close) << row.op;
        Faults::instance().reset();
    }
    // The same writer and file must still work after all the failures. The source has no anchors,
    // so the size is 324 header bytes plus 8 of sound, 332 in all.
    EXPECT_EQ(writer->ExportToFile(file), kResOk);
    EXPECT_EQ(std::filesystem::file_size(hostkit::AsHostObject<hostkit::FileRef>(file)->path()),
              qrbtest::kHeaderBytes + 8);
    file->Release();
    source->Release();
    writer->Release();
}

// Every host call of a whole export, failed in turn: the export reports a
// failure and leaves nothing alive.
TEST_F(ExportTest, EveryFailingCallOfAnExportIsReported) {
    IKelWriter* writer = newWriter();
    ASSERT_NE(writer, nullptr);
    auto* source = new TestSource();
    // 600 stereo frames of 2 bytes per sample make 2400 bytes, the size of both the source data
    // and the converted data. The two anchors bring the anchor handling into the sweep as well.
    source->description = qrbtest::PcmDescription(22050, 2, 600);
    source->data.assign(2400, 3);
    source->anchors = {{100, "one"}, {200, "two"}};
    conversion_->describe = [](SoundFormatRecord& d) { d.compressionType = kDecompressorClassId; };
    conversion_->bytes.assign(2400, 5);
    ASSERT_EQ(writer->SetSource(source), kResOk);
    auto* file = new hostkit::FileRef(qrbtest::ScratchPath("sweep.qrb"));
    Faults::instance().record(true);
    ASSERT_EQ(writer->ExportToFile(file), kResOk);
    const std::size_t calls = Faults::instance().trace().size();
    Faults::instance().reset();
    // Guards the sweep itself: with an empty or very short trace the loop below would pass while
    // testing next to nothing.
    ASSERT_GT(calls, 30u);
    for (std::size_t nth = 1; nth <= calls; ++nth) {
        Faults::instance().failCall(nth);
        Faults::instance().record(true);
        const KelResult r = writer->ExportToFile(file);
        // The failed call is the last one sure to match the successful run, since the export may
        // take another path after it. Its name is therefore read from this run's trace, and at()
        // throws if the export never got that far.
        const std::string op = Faults::instance().trace().at(nth - 1);
        // The handle's Unlock/FreeHandle report nothing. A refused handle is
        // retried at half the size.
        const bool silent = op == "HostMemory::Unlock" || op == "HostMemory::FreeHandle" ||
                            op == "HostAllocator::Free" || op == "HostMemory::NewHandle";
        if (silent)
            EXPECT_EQ(r, kResOk) << nth << " " << op;
        else
            EXPECT_NE(r, kResOk) << nth << " " << op;
        Faults::instance().reset();
        // Checked after each single failure, so a leaked handle is reported with the operation
        // that caused it.
        EXPECT_EQ(host().liveHandles(), 0u) << op;
    }
    file->Release();
    source->Release();
    writer->Release();
}

}  // namespace
