// The host kit's sound services as the module meets them: a call without
// the places or objects it needs is refused with kResBadParameter and hands
// out nothing, a compression no decompressor is registered for is refused,
// a host without codecs cannot convert or decode, and a data stream never
// reaches past its source.
#include <gtest/gtest.h>

#include <functional>

#include "hostkit/core/host_results.h"
#include "hostkit/core/memory_stream.h"
#include "kel/ids.h"
#include "kel/sound_services.h"
#include "tests/support/host_fixture.h"

namespace {

// Adds no registration of its own to the shared fixture, which the row about an unregistered type
// depends on.
class HostSoundServicesTest : public qrbtest::SoundServicesTest {};

// Rows share their variables through reference captures, and each gives the code it expects, since
// a missing argument, an unknown type and absent codecs are told apart by code.
TEST_F(HostSoundServicesTest, CallsWithoutTheirPlacesOrObjectsAreRefused) {
    SoundFormatRecord d{};
    KelGuid type{};
    std::uint32_t scratch = 0;
    auto* source = new hostkit::MemoryStream(std::vector<std::uint8_t>(16, 1));
    HostFormat* format = nullptr;
    // The address of d is only a non-null mark and is never followed. With it the loop can tell a
    // place left alone from one set to null and from one given a stream.
    HostStream* stream = reinterpret_cast<HostStream*>(&d);
    const struct {
        const char* name;
        std::function<KelResult()> call;
        KelResult expected;
    } cases[] = {
        {"NewDictionary", [&] { return services_->NewDictionary(nullptr); }, kResBadParameter},
        {"NewFormat without a place", [&] { return services_->NewFormat(&d, nullptr); }, kResBadParameter},
        {"NewFormat without a description", [&] { return services_->NewFormat(nullptr, &format); }, kResBadParameter},
        {"StoreFormat without a description", [&] { return services_->StoreFormat(nullptr, &format); }, kResBadParameter},
        {"StoreFormat into no format", [&] {
             // Here the place exists but holds no format. A local pointer is used so that the
             // shared format stays free for the check in the loop.
             HostFormat* none = nullptr;
             return services_->StoreFormat(&d, &none);
         }, kResBadParameter},
        {"GetFormat of no format", [&] { return services_->GetFormat(nullptr, &d); }, kResBadParameter},
        {"CheckCompression without a type", [&] { return services_->CheckCompression(nullptr, &type, 0, 0, &scratch); }, kResBadParameter},
        {"CheckCompression of an unregistered type", [&] {
             // All arguments are present, so the refusal is about the type and has its own code
             // instead of kResBadParameter.
             return services_->CheckCompression(&kDecompressorClassId, &kAgentClassId, 0, 0, &scratch);
         }, hostkit::kResHostBadFormat},
        {"PrepareDescription without a place", [&] { return services_->PrepareDescription(0, 3, &d, nullptr); }, kResBadParameter},
        {"OpenDecodingStream without a place", [&] {
             // The next row differs only in having a place for the stream and gets
             // kResNotImplemented. The missing place must therefore be noticed before the lack of
             // codecs is reported.
             return services_->OpenDecodingStream(&type, &d, source, 0, &d, nullptr);
         }, kResBadParameter},
        {"OpenDecodingStream without codecs", [&] {
             return services_->OpenDecodingStream(&type, &d, source, 0, &d, &stream);
         }, kResNotImplemented},
        {"OpenConversionStream without a place", [&] {
             // The same order holds for conversion: the place is checked first, then the codecs.
             return services_->OpenConversionStream(&d, source, &type, nullptr, &d, nullptr);
         }, kResBadParameter},
        {"OpenConversionStream without codecs", [&] {
             return services_->OpenConversionStream(&d, source, &type, nullptr, &d, &stream);
         }, kResNotImplemented},
        {"OpenDataStream without a place", [&] { return services_->OpenDataStream(&d, source, 1, 0, nullptr); }, kResBadParameter},
        {"OpenDataStream without a source", [&] { return services_->OpenDataStream(&d, nullptr, 1, 0, &stream); }, kResBadParameter},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.call(), c.expected) << c.name;
        EXPECT_EQ(format, nullptr) << c.name;
        // A refused call may leave the mark in place or write null; both count as handing out
        // nothing. After the first null the mark is gone and later rows must keep the null.
        if (stream != reinterpret_cast<HostStream*>(&d)) {
            EXPECT_EQ(stream, nullptr) << c.name;
        }
    }
    source->Release();
}

// The size is cut to what the source has left after the offset: at 90 of 100 bytes a size of 50
// becomes 10, and at 150 nothing is left. Opening still succeeds with an empty stream.
TEST_F(HostSoundServicesTest, ADataStreamStaysInsideItsSource) {
    std::vector<std::uint8_t> bytes(100);
    // Each byte holds its own index, so the first byte read tells where the stream began.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
    auto* source = new hostkit::MemoryStream(bytes);
    const struct {
        std::uint32_t offset, size, expectedSize;
    } cases[] = {{10, 20, 20}, {90, 50, 10}, {150, 10, 0}, {0, 0xFFFFFFFFu, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        SoundFormatRecord d{};
        d.dataOffset = c.offset;
        d.dataSize = c.size;
        HostStream* data = nullptr;
        ASSERT_EQ(services_->OpenDataStream(&d, source, 1, 0, &data), kResOk);
        std::uint32_t end = 0;
        ASSERT_EQ(data->GetEnd(&end), kResOk);
        EXPECT_EQ(end, c.expectedSize);
        // Eight bytes more than expected are asked for, for example 28 where 20 may come, so
        // reading past the end would show in n. It also keeps the buffer from being empty when the
        // expected size is 0.
        std::vector<std::uint8_t> got(c.expectedSize + 8);
        std::uint32_t n = 0;
        data->Read(got.data(), static_cast<std::uint32_t>(got.size()), &n);
        EXPECT_EQ(n, c.expectedSize);
        // This guard also keeps the index in range: for offset 150 the minimum would be 100, one
        // past the last byte.
        if (c.expectedSize > 0) {
            EXPECT_EQ(got[0], bytes[std::min<std::size_t>(c.offset, bytes.size())]);
        }
        data->Release();
    }
    source->Release();
}

}  // namespace
