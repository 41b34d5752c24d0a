// Every operation of the module's interface objects that is handed a null
// place, a missing stream or receptor, or an index it does not have refuses
// with kResBadParameter and touches nothing; the object works as before.
#include <gtest/gtest.h>

#include <functional>

#include "hostkit/core/host_receptors.h"
#include "hostkit/core/memory_stream.h"
#include "module/export/agent_receptor.h"
#include "tests/support/export_support.h"
#include "tests/support/qrb_builder.h"

namespace {

using qrbtest::TestSource;

// Differs from kNullGuid, so a result place that starts with it shows whether a call wrote there.
constexpr KelGuid kOtherType{0x51524201, 0x0001, 0x0002, {1, 2, 3, 4, 5, 6, 7, 8}};

// With the scripted conversion of the export tests, so that WriteQrb gets
// as far as the anchor table.
class RefusedArguments : public qrbtest::ExportTest {
protected:
    // The call is wrapped so that it runs in check, not when the table is built. The lambdas
    // capture locals by reference, which must therefore outlive the check.
    struct Case {
        const char* name;
        std::function<KelResult()> call;
        KelResult expected;
    };
    // Runs the rows in table order on the same objects, and a mismatch does not stop the rest, so
    // a row may depend on the state an earlier row left.
    void check(const Case* cases, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(cases[i].call(), cases[i].expected) << cases[i].name;
    }
};

TEST_F(RefusedArguments, TheWriterRefusesNullPlacesAndAMissingStream) {
    IKelWriter* writer = make<IKelWriter>(kAgentClassId, IKelWriter::kIid);
    ASSERT_NE(writer, nullptr);
    auto* source = new TestSource();
    ASSERT_EQ(writer->SetSource(source), kResOk);
    // Each row leaves out a required argument or, for the negative index, gives a valid place so
    // that the index alone is the reason for refusal.
    const Case cases[] = {
        {"GetReceptorTypeCount", [&] { return writer->GetReceptorTypeCount(nullptr); }, kResBadParameter},
        {"GetReceptorType", [&] { return writer->GetReceptorType(0, nullptr); }, kResBadParameter},
        {"GetReceptorType of a negative index", [&] {
             KelGuid iid{};
             return writer->GetReceptorType(-1, &iid);
         }, kResBadParameter},
        {"GetOptions", [&] { return writer->GetOptions(nullptr); }, kResBadParameter},
        {"GetDefaultOptions", [&] { return writer->GetDefaultOptions(nullptr); }, kResBadParameter},
        {"SetOptions", [&] { return writer->SetOptions(nullptr); }, kResBadParameter},
        {"operation 9", [&] { return writer->WriterOp9(0, nullptr); }, kResBadParameter},
        {"operation 10", [&] { return writer->WriterOp10(nullptr); }, kResBadParameter},
        {"ExportToStream", [&] { return writer->ExportToStream(nullptr); }, kResBadParameter},
        {"WriteQrb", [&] { return writer->WriteQrb(nullptr, nullptr, nullptr, nullptr); }, kResBadParameter},
        {"WriteQrb without a format", [&] {
             // Here the output file is real, so the refusal has to come from the other arguments,
             // and it has to come before the first byte is written.
             auto* file = new qrbtest::RecordingFile();
             const KelResult r = writer->WriteQrb(nullptr, nullptr, nullptr, file);
             EXPECT_TRUE(file->bytes().empty());
             file->Release();
             return r;
         }, kResBadParameter},
    };
    check(cases, std::size(cases));
    // The writer still holds its source and options.
    std::uint32_t value = 0;
    // The same operation that refused a null place now succeeds with a real one, on the same
    // writer.
    EXPECT_EQ(writer->WriterOp10(&value), kResOk);
    HostDict* options = nullptr;
    EXPECT_EQ(writer->GetOptions(&options), kResOk);
    ASSERT_NE(options, nullptr);
    // GetOptions hands out a reference of its own, which the caller has to release.
    options->Release();
    source->Release();
    writer->Release();
    expectAllReleased();
}

// An anchor list entry that is not an anchor dictionary is refused before
// its place in the table is written.
TEST_F(RefusedArguments, WriteQrbRefusesAnAnchorListEntryThatIsNoAnchor) {
    // The described size matches the four converted bytes, so the sound itself gives no reason for
    // a refusal.
    conversion_->describe = [](SoundFormatRecord& d) { d.dataSize = 4; };
    conversion_->bytes = {1, 2, 3, 4};
    const struct {
        const char* name;
        std::function<void(hostkit::Dict&)> fill;
    } cases[] = {
        {"a text entry", [](hostkit::Dict& list) { list.Put(kDictTypeText, "not an anchor", 0, "1"); }},
        {"a number entry", [](hostkit::Dict& list) {
             const std::int32_t frame = 5;
             list.Put(kDictTypeInt32, &frame, kDictInt32Size, "1");
         }},
        {"a null interface", [](hostkit::Dict& list) {
             // This entry has the right type and size but holds a null pointer, so a check of the
             // type alone would let it through.
             IKelUnknown* none = nullptr;
             list.Put(kDictTypeInterface, &none, kDictInterfaceSize, "1");
         }},
    };
    // Every row gets a new writer, list and file, so the size checked at the end belongs to that
    // row's export alone.
    for (const auto& c : cases) {
        IKelWriter* writer = newWriter();
        ASSERT_NE(writer, nullptr);
        auto* source = new hostkit::MemoryStream();
        HostFormat* format = newFormat(qrbtest::PcmDescription(8000, 1, 2));
        auto* list = new hostkit::Dict();
        c.fill(*list);
        auto* file = new qrbtest::RecordingFile();
        // The 324 bytes expected below end with the four-byte anchor count at offset 320. A single
        // anchor entry would have brought the file to 360 bytes.
        EXPECT_EQ(writer->WriteQrb(source, format, list, file), kResBadParameter) << c.name;
        // The header went out; no anchor entry and no data followed it.
        EXPECT_EQ(file->bytes().size(), 324u) << c.name;
        file->Release();
        list->Release();
        format->Release();
        source->Release();
        writer->Release();
    }
    expectAllReleased();
}

TEST_F(RefusedArguments, TheAgentsSoundReceptorRefusesAMissingFormatAndTakesEmptyOffers) {
    auto* receptor = make<IQrbReceptorSoundStream>(kAgentClassId, IKelReceptorSoundStream::kIid);
    ASSERT_NE(receptor, nullptr);
    // The refused format must leave no trace: GetReceived at the end of the test still reports a
    // null format.
    EXPECT_EQ(receptor->SetFormat(nullptr), kResBadParameter);
    EXPECT_EQ(receptor->ReceptorOp4(nullptr), kResOk);
    // Offers of no types, or a count without a list, are taken as they are.
    KelGuid types[] = {kOtherType, kNullGuid};
    // A count of 2 comes with a null list here. The call succeeds and leaves the result place
    // alone, so types[0] keeps kOtherType.
    EXPECT_EQ(receptor->NegotiateFormat(0, nullptr, 0, 0, nullptr, 2, nullptr, 0, types), kResOk);
    EXPECT_EQ(types[0], kOtherType) << "an empty offer was changed";
    // The same array serves as the list and as the result place. Its first slot goes from
    // kOtherType to kNullGuid, which is how the choice becomes visible.
    EXPECT_EQ(receptor->NegotiateFormat(0, nullptr, 0, 0, nullptr, -1, types, 2, types), kResOk);
    EXPECT_EQ(types[0], kNullGuid) << "the null GUID was not chosen";
    // No format was taken.
    HostFormat* format = reinterpret_cast<HostFormat*>(&types);
    EXPECT_EQ(receptor->GetReceived(nullptr, &format, nullptr), kResOk);
    EXPECT_EQ(format, nullptr);
    receptor->Release();
    expectAllReleased();
}

TEST_F(RefusedArguments, TheReaderRefusesAMissingReceptorInterfaceOrStreamPlace) {
    IKelReader* reader = make<IKelReader>(kAgentClassId, IKelReader::kIid);
    ASSERT_NE(reader, nullptr);
    // Created by the test with one reference, which it releases itself at the end;
    // expectAllReleased would notice a reference kept by a refused Import.
    auto* receptor = new hostkit::StreamSoundReceptor(hostkit::ReceptorMode::Plain);
    const Case cases[] = {
        {"Import without a receptor", [&] { return reader->Import(nullptr, &IKelReceptorSoundStream::kIid); }, kResBadParameter},
        {"Import without an interface ID",
         [&] { return reader->Import(static_cast<IKelReceptorSoundStream*>(receptor), nullptr); }, kResBadParameter},
        {"OpenFileStream", [&] { return reader->OpenFileStream(nullptr, nullptr); }, kResBadParameter},
    };
    check(cases, std::size(cases));
    // The refusal comes before the import reaches the receptor: no format was delivered to it.
    EXPECT_EQ(receptor->received().formats, 0);
    receptor->Release();
    reader->Release();
    expectAllReleased();
}

TEST_F(RefusedArguments, TheClassFormNeedsEveryPlace) {
    std::uint32_t size = 0;
    KelClassCreateFn create = nullptr;
    KelClassDestroyFn destroy = nullptr;
    // Each row withholds one place and passes the other two. The checks after the table show that
    // those two are not filled in either, so a refused call never leaves a partial answer.
    const Case cases[] = {
        {"no size place", [&] { return library().getClassForm(&kAgentClassId, nullptr, &create, &destroy); }, kResBadParameter},
        {"no create place", [&] { return library().getClassForm(&kAgentClassId, &size, nullptr, &destroy); }, kResBadParameter},
        {"no destroy place", [&] { return library().getClassForm(&kAgentClassId, &size, &create, nullptr); }, kResBadParameter},
    };
    check(cases, std::size(cases));
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(create, nullptr);
    EXPECT_EQ(destroy, nullptr);
    expectAllReleased();
}

// Answers every GetBuffer with a size but no buffer, or a buffer of no bytes.
class UselessBufferReceptor : public hostkit::BufferSoundReceptor {
public:
    // With false, GetBuffer gives a null pointer and a size of 16; with true, a valid pointer and
    // a size of 0. The copy must test both values, since either one alone can look usable.
    explicit UselessBufferReceptor(bool withBuffer)
        : BufferSoundReceptor(hostkit::ReceptorMode::Plain), withBuffer_(withBuffer) {}
    // Reports success whatever it hands out, so the return code cannot warn the caller. The
    // pointer refers to a member and stays valid as long as the receptor lives.
    KelResult KEL_CALL GetBuffer(std::uint32_t, void** buffer, std::uint32_t* size) override {
        *buffer = withBuffer_ ? &byte_ : nullptr;
        *size = withBuffer_ ? 0 : 16;
        return kResOk;
    }

private:
    bool withBuffer_;
    std::uint8_t byte_ = 0;
};

TEST_F(RefusedArguments, TheStreamReaderRefusesCopiesWithoutAStreamOrReceptor) {
    IKelStreamReader* reader = make<IKelStreamReader>(kAgentClassId, IKelStreamReader::kIid);
    ASSERT_NE(reader, nullptr);
    // Holds 64 bytes where the copies ask for 16, so running out of data cannot be the cause of a
    // refusal.
    auto* stream = new hostkit::MemoryStream(std::vector<std::uint8_t>(64, 0x5A));
    auto* receptor = new hostkit::BufferSoundReceptor(hostkit::ReceptorMode::Plain);
    // Uses a new receptor for each call and checks that no bytes arrived in it before its last
    // reference goes.
    const auto copyInto = [&](bool withBuffer) {
        auto* useless = new UselessBufferReceptor(withBuffer);
        const KelResult r = reader->CopyToReceptor(stream, useless, 16);
        EXPECT_TRUE(useless->received().bytes.empty());
        useless->Release();
        return r;
    };
    // A count of zero is settled before the pointers are looked at: two null pointers with 0
    // succeed, while a null stream with 16 is refused.
    const Case cases[] = {
        {"no stream", [&] { return reader->CopyToReceptor(nullptr, receptor, 16); }, kResBadParameter},
        {"no receptor", [&] { return reader->CopyToReceptor(stream, nullptr, 16); }, kResBadParameter},
        {"nothing to copy", [&] { return reader->CopyToReceptor(nullptr, nullptr, 0); }, kResOk},
        {"a receptor with no room", [&] {
             // Changes the shared receptor for good, so a row that needs it to have room must
             // stand above this one.
             receptor->setBufferSize(0);
             return reader->CopyToReceptor(stream, receptor, 16);
         }, kResBadParameter},
        {"a receptor without a buffer", [&] { return copyInto(false); }, kResBadParameter},
        {"a receptor with a buffer of no bytes", [&] { return copyInto(true); }, kResBadParameter},
    };
    check(cases, std::size(cases));
    EXPECT_TRUE(receptor->received().bytes.empty());
    receptor->Release();
    stream->Release();
    reader->Release();
    expectAllReleased();
}

TEST_F(RefusedArguments, AStreamReaderWithoutASoundReceptorReadsTheHeaderAndAnchorsAlone) {
    qrbtest::QrbFileFields fields;
    fields.anchors = {{0, "start"}, {250, "later"}};
    fields.data = std::vector<std::uint8_t>(100, 0x33);
    auto* stream = new hostkit::MemoryStream(qrbtest::BuildQrbFile(fields));
    auto* anchors = new hostkit::AnchorReceptor();
    IKelStreamReader* reader = make<IKelStreamReader>(kAgentClassId, IKelStreamReader::kIid);
    ASSERT_NE(reader, nullptr);
    // Only the anchor kind is connected. The 100 data bytes have nowhere to go, and ReadStream
    // must still succeed.
    ASSERT_EQ(reader->ConnectReceptor(anchors, &IKelReceptorAnchor::kIid), kResOk);
    EXPECT_EQ(reader->ReadStream(stream), kResOk);
    EXPECT_EQ(anchors->anchors().size(), 2u);
    // The list is opened once and closed once for both anchors together, not once per anchor.
    EXPECT_EQ(anchors->begins(), 1);
    EXPECT_EQ(anchors->ends(), 1);
    reader->Release();
    anchors->Release();
    stream->Release();
    expectAllReleased();
}

}  // namespace
