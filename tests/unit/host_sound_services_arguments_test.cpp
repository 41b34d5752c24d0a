// The host kit's sound services given only part of what a call needs: each
// missing argument alone is refused and hands out nothing; a registered
// compression is checked without a scratch place, and data already in the
// asked sample type and compression passes through unconverted.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "hostkit/core/host_results.h"
#include "hostkit/core/memory_stream.h"
#include "kel/ids.h"
#include "kel/module_interfaces.h"
#include "kel/sound_services.h"
#include "tests/support/host_fixture.h"

namespace {

// One id serves as both the registered sample type and the asked one. Both tests depend on the two
// being equal, so change it here and not at a single call.
constexpr KelGuid kSampleType{0x0BADF00D, 0x0005, 0x0006, {7, 7, 7, 7, 7, 7, 7, 7}};

class HostSoundServicesArgumentsTest : public qrbtest::SoundServicesTest {
protected:
    // The base SetUp runs first because the registration works on the host that the base class
    // holds. The ASSERT below makes a failed registration end the setup, and googletest then skips
    // the test body instead of running it without the entry.
    void SetUp() override {
        SoundServicesTest::SetUp();
        // A decompressor registered for kSampleType, as a module registers its own.
        hostkit::Dict* entry = host_->registry().entry(kDecompressorClassId, IKelSoundDecompress::kIid, true);
        ASSERT_EQ(entry->Put(kDictTypeGuid, &kSampleType, kDictGuidSize, "CompressorFormat"), kResOk);
    }
};

// Each row leaves out one required argument and gives the others, so a refusal can be traced to
// that one. The null fourth argument of OpenConversionStream and the null last one of
// CheckCompression are not what is refused: the next test passes both and gets kResOk.
TEST_F(HostSoundServicesArgumentsTest, EachMissingArgumentAloneIsRefused) {
    SoundFormatRecord d{};
    SoundFormatRecord out{};
    KelGuid type = kSampleType;
    HostFormat* format = nullptr;
    // The GetFormat row needs a real format, or its refusal could come from the format instead of
    // the missing description.
    ASSERT_EQ(services_->NewFormat(&d, &format), kResOk);
    auto* source = new hostkit::MemoryStream(std::vector<std::uint8_t>(16, 1));
    HostStream* stream = nullptr;
    // The lambdas capture by reference, so a row reads the variables when it is called and all
    // rows share one stream and one type.
    const struct {
        const char* name;
        std::function<KelResult()> call;
    } cases[] = {
        {"StoreFormat into no place", [&] { return services_->StoreFormat(&d, nullptr); }},
        {"GetFormat into no description", [&] { return services_->GetFormat(format, nullptr); }},
        {"CheckCompression without a sample type", [&] { return services_->CheckCompression(&type, nullptr, 0, 0, nullptr); }},
        {"PrepareDescription without a description", [&] { return services_->PrepareDescription(0, 0, nullptr, &type); }},
        {"OpenConversionStream without an input", [&] { return services_->OpenConversionStream(nullptr, source, &type, nullptr, &out, &stream); }},
        {"OpenConversionStream without a source", [&] { return services_->OpenConversionStream(&d, nullptr, &type, nullptr, &out, &stream); }},
        {"OpenConversionStream without a sample type", [&] { return services_->OpenConversionStream(&d, source, nullptr, nullptr, &out, &stream); }},
        {"OpenConversionStream without an output", [&] { return services_->OpenConversionStream(&d, source, &type, nullptr, nullptr, &stream); }},
        {"OpenDataStream without a description", [&] { return services_->OpenDataStream(nullptr, source, 0, 0, &stream); }},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.call(), kResBadParameter) << c.name;
        // Nothing resets stream between rows. A row that wrote to it would make the later rows
        // fail too, so the first name reported is the one to look at.
        EXPECT_EQ(stream, nullptr) << c.name;
        // The PrepareDescription row passes type as the place to write to, so a refused call must
        // leave it as it was.
        EXPECT_EQ(type, kSampleType) << c.name;
    }
    // A count of one is the reference from new: no refused call kept one of its own.
    EXPECT_EQ(source->refCount(), 1u);
    source->Release();
    // The cast relies on the format object beginning with the IKelUnknown layout.
    reinterpret_cast<IKelUnknown*>(format)->Release();
}

TEST_F(HostSoundServicesArgumentsTest, RegisteredDataIsCheckedAndPassedThroughUnconverted) {
    EXPECT_EQ(services_->CheckCompression(&kDecompressorClassId, &kSampleType, 0, 0, nullptr), kResOk);
    // 99 is neither a result nor a default, so the 0 below can only have been written by the call.
    std::uint32_t scratch = 99;
    EXPECT_EQ(services_->CheckCompression(&kDecompressorClassId, &kSampleType, 0, 0, &scratch), kResOk);
    EXPECT_EQ(scratch, 0u);
    EXPECT_EQ(services_->CheckCompression(&kAgentClassId, &kSampleType, 0, 0, nullptr), hostkit::kResHostBadFormat)
        << "another compression for a registered sample type";

    SoundFormatRecord d{};
    d.sampleType = kSampleType;
    KelGuid compression = kNullGuid;
    // The class registered for d.sampleType is looked up and written into compression, which comes
    // in as null.
    ASSERT_EQ(services_->PrepareDescription(0, 0, &d, &compression), kResOk);
    EXPECT_EQ(compression, kDecompressorClassId);
    d.compressionType = compression;
    d.dataSize = 4;

    auto* source = new hostkit::MemoryStream(std::vector<std::uint8_t>{9, 8, 7, 6});
    SoundFormatRecord out{};
    HostStream* stream = nullptr;
    // The asked sample type is the one d already has, so the bytes come through as they are and
    // out repeats the compression and the size of 4.
    ASSERT_EQ(services_->OpenConversionStream(&d, source, &kSampleType, nullptr, &out, &stream), kResOk);
    EXPECT_EQ(out.compressionType, kDecompressorClassId);
    EXPECT_EQ(out.dataSize, 4u);
    // Eight bytes of room for four bytes of data: a stream that gave too much would show in got.
    std::uint8_t bytes[8] = {};
    std::uint32_t got = 0;
    stream->Read(bytes, sizeof(bytes), &got);
    EXPECT_EQ(got, 4u);
    EXPECT_EQ(bytes[0], 9);
    EXPECT_EQ(bytes[3], 6);
    stream->Release();

    // The same data asked for as another sample type needs the codecs, which this host lacks.
    d.compressionType = kAgentClassId;
    // Only d.compressionType differs from the call that succeeded. stream still holds the released
    // pointer, so the null expected below proves that the refused call cleared the place.
    EXPECT_EQ(services_->OpenConversionStream(&d, source, &kSampleType, nullptr, &out, &stream), kResNotImplemented);
    EXPECT_EQ(stream, nullptr);
    source->Release();
}

}  // namespace
