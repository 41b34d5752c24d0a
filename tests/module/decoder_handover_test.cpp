// The decompressor's hand-over to the host's decoder component, with a
// stand-in decoder: a host that answers the decoder's creation with no
// object leaves no decoder, and a seek without a stream or a place for the
// offset is refused before the stream is touched.
#include <gtest/gtest.h>

#include "hostkit/core/host_object.h"
#include "hostkit/core/memory_stream.h"
#include "kel/decoder.h"
#include "kel/ids.h"
#include "kel/module_interfaces.h"
#include "tests/support/session_fixture.h"

namespace {

class StandInDecoder : public hostkit::HostObject<DecoderComponent> {
public:
    StandInDecoder() : HostObject("StandInDecoder") {}
    KelResult KEL_CALL DecoderOpen(HostStream*, const KelGuid*, void*) override {
        ++opens;
        return kResOk;
    }
    KelResult KEL_CALL DecoderDecode(void*, void*) override { return kResOk; }
    KelResult KEL_CALL DecoderClose(HostStream*, void*) override { return kResOk; }
    KelResult KEL_CALL DecoderOp4() override { return kResOk; }
    int opens = 0;
};

// Makes stand-in decoders, or answers success with no object at all.
class StandInCodecs : public hostkit::CodecHooks {
public:
    explicit StandInCodecs(bool makeNothing) : makeNothing_(makeNothing) {}
    KelResult openDecodingStream(hostkit::Host&, const KelGuid*, const SoundFormatRecord*, HostStream*,
                                 SoundFormatRecord*, HostStream**) override {
        return kResNotImplemented;
    }
    KelResult openConversionStream(hostkit::Host&, const SoundFormatRecord*, HostStream*, const KelGuid*, HostDict*,
                                   SoundFormatRecord*, HostStream**) override {
        return kResNotImplemented;
    }
    KelResult createDecoder(hostkit::Host&, const KelGuid*, void** out) override {
        *out = makeNothing_ ? nullptr : static_cast<DecoderComponent*>(new StandInDecoder());
        return kResOk;
    }

private:
    bool makeNothing_;
};

class DecoderHandover : public qrbtest::SessionTest, public ::testing::WithParamInterface<bool> {
protected:
    std::unique_ptr<hostkit::CodecHooks> makeCodecs() override { return std::make_unique<StandInCodecs>(GetParam()); }
};

TEST_P(DecoderHandover, BeginAndSeekRefuseWhatTheyCannotUse) {
    const bool makeNothing = GetParam();
    auto* d = make<IKelSoundDecompress>(kDecompressorClassId, IKelSoundDecompress::kIid);
    ASSERT_NE(d, nullptr);
    auto* stream = new hostkit::MemoryStream(std::vector<std::uint8_t>(64, 0));
    const KelResult begun = d->BeginDecompress(nullptr, stream, nullptr, nullptr);
    std::uint32_t inFrame = 7;
    if (makeNothing) {
        EXPECT_EQ(begun, kResNoInterface);
        // No decoder was kept: the seek still has none.
        EXPECT_EQ(d->SeekDecompress(0, stream, nullptr, &inFrame), kResNoDecoder);
    } else {
        ASSERT_EQ(begun, kResOk);
        EXPECT_EQ(d->SeekDecompress(0, stream, nullptr, nullptr), kResBadParameter);
        EXPECT_EQ(d->SeekDecompress(0, nullptr, nullptr, &inFrame), kResBadParameter);
        EXPECT_EQ(stream->position(), 0u);
        EXPECT_EQ(d->EndDecompress(stream, nullptr), kResOk);
    }
    EXPECT_EQ(inFrame, 7u);
    stream->Release();
    d->Release();
    expectAllReleased();
}

INSTANTIATE_TEST_SUITE_P(Hosts, DecoderHandover, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "NoDecoderObject" : "StandInDecoder");
                         });

}  // namespace
