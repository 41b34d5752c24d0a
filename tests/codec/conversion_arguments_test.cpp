// The host's decoding refuses, before it reads any data, a call without its
// records or streams and a compression no decompressor is registered with
// for the sample type. The host's conversion refuses, before it encodes
// anything, what it cannot make: a call without its records or streams, another sample type, input
// that is not 16-bit PCM of one or two channels, and options it cannot honour
// (no rate or bit rate, an unknown compressor, a sample size the output
// cannot have). Each refusal hands out no stream and leaves the output record.
// A source that fails a read, or claims to have read more than it was asked
// for, ends the conversion with that failure, whatever the output.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "hostkit/codec/codec_hooks.h"
#include "hostkit/core/dict.h"
#include "hostkit/core/host.h"
#include "hostkit/core/host_results.h"
#include "hostkit/core/memory_stream.h"
#include "kel/ids.h"
#include "kel/module_interfaces.h"
#include "tests/support/codec_fixture.h"
#include "tests/support/fake_streams.h"

namespace {

// An id that the host is expected to find no compressor for.
constexpr KelGuid kUnknownCompressor{0x0BADF00D, 0x0007, 0x0008, {9, 9, 9, 9, 9, 9, 9, 9}};

class ConversionArgumentsTest : public qrbtest::CodecHostTest {
protected:
    // A valid input that the cases alter one field at a time. The compression type stays null,
    // which stands for plain samples. Four frames of two 16-bit channels are 16 bytes, the size of
    // the source in the first test.
    static SoundFormatRecord Pcm() {
        SoundFormatRecord d{};
        d.bitsPerSample = 16;
        d.channels = 2;
        d.sampleRate = 44100;
        d.frameCount = 4;
        return d;
    }
};

// Runs three groups through the same call: missing or wrong arguments, unusable input records and
// options that cannot be honoured. The stream pointer, the output record and the source are shared
// by all of them, so the checks at the end cover every refusal together.
TEST_F(ConversionArgumentsTest, WhatCannotBeConvertedIsRefusedBeforeEncoding) {
    auto* source = new hostkit::MemoryStream(std::vector<std::uint8_t>(16, 0));
    const KelGuid agent = kAgentClassId;
    const SoundFormatRecord pcm = Pcm();
    struct InputCase {
        const char* name;
        void (*change)(SoundFormatRecord&);
    };
    // Each case breaks one field of a valid record, so a refusal can only come from that field.
    // All of them expect kResHostBadFormat, unlike the rate option of 0 below, which is a bad
    // parameter.
    static const InputCase kInputs[] = {
        {"compressed input", [](SoundFormatRecord& d) { d.compressionType = kDecompressorClassId; }},
        {"8-bit input", [](SoundFormatRecord& d) { d.bitsPerSample = 8; }},
        {"no channels", [](SoundFormatRecord& d) { d.channels = 0; }},
        {"three channels", [](SoundFormatRecord& d) { d.channels = 3; }},
        {"no sample rate", [](SoundFormatRecord& d) { d.sampleRate = 0; }},
        {"a negative length", [](SoundFormatRecord& d) { d.frameCount = -1; }},
    };
    struct OptionCase {
        const char* name;
        const char* key;
        std::int32_t value;
        const KelGuid* compressor;
        KelResult expected;
    };
    // A null key means no number is put into the options, and a null compressor means
    // PrefCompressor is left out. The 8-bit case thus runs with the host's default output, while
    // the 24-bit case names kNullGuid to ask for plain samples.
    static const OptionCase kOptions[] = {
        {"no rate", "PrefFrameRate", 0, nullptr, kResBadParameter},
        {"no bit rate", hostkit::kHostKitBitRateOption, -8, nullptr, kResBadParameter},
        {"8-bit MPEG audio", "PrefBitsSample", 8, nullptr, hostkit::kResHostBadFormat},
        {"24-bit plain samples", "PrefBitsSample", 24, &kNullGuid, hostkit::kResHostBadFormat},
        {"an unknown compressor", nullptr, 0, &kUnknownCompressor, hostkit::kResHostBadFormat},
    };

    HostStream* stream = nullptr;
    SoundFormatRecord out{};
    // A marker value: if it is still there at the end, no refused call wrote this field.
    out.sampleRate = 12345;
    const auto convert = [&](const SoundFormatRecord* in, HostStream* from, const KelGuid* type, HostDict* options,
                             SoundFormatRecord* output) {
        // The place for the stream is fixed here, which is why the case without one calls the host
        // directly.
        return host_->codecs()->openConversionStream(*host_, in, from, type, options, output, &stream);
    };
    const struct {
        const char* name;
        std::function<KelResult()> call;
        KelResult expected;
    } calls[] = {
        {"no place", [&] { return host_->codecs()->openConversionStream(*host_, &pcm, source, &agent, nullptr, &out, nullptr); }, kResBadParameter},
        {"no input", [&] { return convert(nullptr, source, &agent, nullptr, &out); }, kResBadParameter},
        {"no source", [&] { return convert(&pcm, nullptr, &agent, nullptr, &out); }, kResBadParameter},
        {"no sample type", [&] { return convert(&pcm, source, nullptr, nullptr, &out); }, kResBadParameter},
        {"no output", [&] { return convert(&pcm, source, &agent, nullptr, nullptr); }, kResBadParameter},
        {"another sample type", [&] { return convert(&pcm, source, &kNullGuid, nullptr, &out); }, hostkit::kResHostBadFormat},
        {"options that are no dictionary", [&] {
             // The pointer leads to a memory stream and not to a dictionary, so the host must turn
             // it down before using it as one. The inner cast picks the stream's IKelUnknown part,
             // and the outer one only changes the type.
             return convert(&pcm, source, &agent, reinterpret_cast<HostDict*>(static_cast<IKelUnknown*>(source)), &out);
         }, kResBadParameter},
    };
    for (const auto& c : calls) {
        EXPECT_EQ(c.call(), c.expected) << c.name;
        EXPECT_EQ(stream, nullptr) << c.name;
    }
    for (const auto& c : kInputs) {
        // Starts from a new valid record, so the change made by the case before is gone.
        SoundFormatRecord in = Pcm();
        c.change(in);
        EXPECT_EQ(convert(&in, source, &agent, nullptr, &out), hostkit::kResHostBadFormat) << c.name;
        EXPECT_EQ(stream, nullptr) << c.name;
    }
    for (const auto& c : kOptions) {
        // Created with one reference, which the Release at the end of the round gives back; every
        // round has its own options.
        auto* options = new hostkit::Dict();
        if (c.key != nullptr) {
            ASSERT_EQ(options->Put(kDictTypeInt32, &c.value, kDictInt32Size, c.key), kResOk);
        }
        if (c.compressor != nullptr) {
            ASSERT_EQ(options->Put(kDictTypeGuid, c.compressor, kDictGuidSize, "PrefCompressor"), kResOk);
        }
        EXPECT_EQ(convert(&pcm, source, &agent, options, &out), c.expected) << c.name;
        EXPECT_EQ(stream, nullptr) << c.name;
        options->Release();
    }
    EXPECT_EQ(out.sampleRate, 12345) << "a refused conversion wrote the output record";
    EXPECT_EQ(source->reads(), 0) << "a refused conversion read the source";
    // One reference left means that no refused call kept the source, so the Release below is the
    // last one.
    EXPECT_EQ(source->refCount(), 1u);
    source->Release();
}

// Crosses three outputs with two kinds of broken source. The outputs cover encoding, plain samples
// at the input rate and plain samples converted from 44100 to 22050 Hz, so a read error has to be
// passed on by each of them.
TEST_F(ConversionArgumentsTest, ASourceThatFailsOrOverclaimsEndsTheConversion) {
    constexpr std::uint32_t kFrames = 20000;
    SoundFormatRecord pcm = Pcm();
    pcm.frameCount = static_cast<std::int32_t>(kFrames);
    // 20000 frames of 4 bytes make 80000 bytes. The sound must be long enough to need a second
    // read, or the fault armed below would never fire.
    const std::vector<std::uint8_t> bytes(kFrames * 4, 0x10);
    const struct {
        const char* name;
        const KelGuid* compressor;
        std::int32_t rate;
    } outputs[] = {
        {"MPEG audio", &kCompressorId, 44100},
        {"plain samples", &kNullGuid, 44100},
        {"plain samples at another rate", &kNullGuid, 22050},
    };
    for (const auto& o : outputs) {
        for (const bool overclaiming : {false, true}) {
            SCOPED_TRACE(std::string(o.name) + (overclaiming ? ", overclaiming" : ", failing"));
            // Both kinds are held as a MemoryStream, so the reference check and the release are
            // the same for either.
            hostkit::MemoryStream* source =
                overclaiming ? new qrbtest::OverclaimingStream(bytes) : new hostkit::MemoryStream(bytes);
            auto* options = new hostkit::Dict();
            ASSERT_EQ(options->Put(kDictTypeGuid, o.compressor, kDictGuidSize, "PrefCompressor"), kResOk);
            ASSERT_EQ(options->Put(kDictTypeInt32, &o.rate, kDictInt32Size, "PrefFrameRate"), kResOk);
            // The second read fails: some of the sound is encoded by then.
            if (!overclaiming)
                hostkit::Faults::instance().failCall(2, hostkit::FaultKind::Fail, hostkit::kResInjected, "HostStream::Read");
            SoundFormatRecord out{};
            out.sampleRate = 12345;
            HostStream* stream = nullptr;
            // The injected failure comes back with its own code. An overclaiming read reports
            // success, so the host has to notice the impossible count itself and answers with
            // kResBadParameter.
            EXPECT_EQ(host_->codecs()->openConversionStream(*host_, &pcm, source, &kAgentClassId, options, &out, &stream),
                      overclaiming ? kResBadParameter : hostkit::kResInjected);
            // Disarms the fault before the next round, whose source would otherwise be subject to
            // it.
            hostkit::Faults::instance().reset();
            EXPECT_EQ(stream, nullptr);
            EXPECT_EQ(out.sampleRate, 12345);
            // The conversion had started by the time it failed, so this checks that its partly
            // built state let go of the source.
            EXPECT_EQ(source->refCount(), 1u);
            options->Release();
            source->Release();
        }
    }
}

// Registers the decompressor for a made-up sample type and then takes away or replaces one
// argument at a time. Null pointers give kResBadParameter, while complete arguments for which no
// decompressor matches give kResHostBadFormat.
TEST_F(ConversionArgumentsTest, DecodingIsRefusedWithoutItsArgumentsOrARegisteredCompression) {
    constexpr KelGuid kSampleType{0x0BADF00D, 0x0005, 0x0006, {7, 7, 7, 7, 7, 7, 7, 7}};
    hostkit::Dict* entry = host_->registry().entry(kDecompressorClassId, IKelSoundDecompress::kIid, true);
    // Ties the decompressor to kSampleType in the host's registry. The pair of this sample type
    // and kDecompressorClassId is the one the cases below depart from.
    ASSERT_EQ(entry->Put(kDictTypeGuid, &kSampleType, kDictGuidSize, "CompressorFormat"), kResOk);
    auto* data = new hostkit::MemoryStream(std::vector<std::uint8_t>(64, 0));
    SoundFormatRecord in{};
    in.sampleType = kSampleType;
    // Differs from the good input in its sample type alone, so the last case shows that a
    // registered compression is not enough when the sample type does not go with it.
    SoundFormatRecord other = in;
    other.sampleType = kAgentClassId;
    SoundFormatRecord out{};
    out.sampleRate = 12345;
    const KelGuid registered = kDecompressorClassId;
    HostStream* stream = nullptr;
    const auto decode = [&](const KelGuid* compression, const SoundFormatRecord* input, HostStream* from,
                            SoundFormatRecord* output) {
        // As in the conversion test, the stream place is fixed here and the case without one makes
        // the call itself.
        return host_->codecs()->openDecodingStream(*host_, compression, input, from, output, &stream);
    };
    const struct {
        const char* name;
        std::function<KelResult()> call;
        KelResult expected;
    } cases[] = {
        {"no place", [&] { return host_->codecs()->openDecodingStream(*host_, &registered, &in, data, &out, nullptr); }, kResBadParameter},
        {"no compression", [&] { return decode(nullptr, &in, data, &out); }, kResBadParameter},
        {"no input", [&] { return decode(&registered, nullptr, data, &out); }, kResBadParameter},
        {"no data", [&] { return decode(&registered, &in, nullptr, &out); }, kResBadParameter},
        {"no output", [&] { return decode(&registered, &in, data, nullptr); }, kResBadParameter},
        {"the null compression", [&] { return decode(&kNullGuid, &in, data, &out); }, hostkit::kResHostBadFormat},
        {"another compression", [&] { return decode(&kAgentClassId, &in, data, &out); }, hostkit::kResHostBadFormat},
        {"a sample type without a decompressor", [&] { return decode(&registered, &other, data, &out); }, hostkit::kResHostBadFormat},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.call(), c.expected) << c.name;
        EXPECT_EQ(stream, nullptr) << c.name;
    }
    EXPECT_EQ(out.sampleRate, 12345) << "a refused decoding wrote the output record";
    // Counts the reads of all the cases together, so one read by any refused call would show.
    EXPECT_EQ(data->reads(), 0) << "a refused decoding read the data";
    data->Release();
}

}  // namespace
