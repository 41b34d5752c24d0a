// Fault sweeps of playback: the compression info's two views and the
// decompressor's begin, seek, decode and end over real MPEG data, with the
// host's decoder component.
#include <gtest/gtest.h>

#include <algorithm>

#include "hostkit/core/host.h"
#include "hostkit/core/memory_stream.h"
#include "kel/ids.h"
#include "kel/module_interfaces.h"
#include "kel/ref.h"
#include "kel/sound_services.h"
#include "sweep.h"
#include "tests/support/qrb_builder_import.h"
#include "tests/support/session_fixture.h"

#ifdef QRB_FAULTS_WITH_CODECS
#include "hostkit/codec/decoder_component.h"
#include "hostkit/codec/player.h"
#endif

namespace {

using hostkit::FaultKind;
using qrbfault::Expect;
using qrbfault::Outcome;
using qrbfault::Scenario;
using qrbfault::Site;

// A QRB sound's description as the reader makes it.
SoundFormatRecord QrbDescription() {
    SoundFormatRecord d{};
    d.sampleRate = 22050;
    d.frameCount = 22050;
    d.frameTotal = 22050;
    d.dataSize = 16000;
    d.dataExtent = 16000;
    d.savedDataSize = 16000;
    d.bytesPerSecond = 4000;
    d.bytesPerSample = 2;
    d.channels = 2;
    d.bytesPerFrame = 4;
    d.sampleType = kAgentClassId;
    return d;
}

struct ViewCase {
    const char* name;
    bool compressed;
};

void PrintTo(const ViewCase& c, std::ostream* out) { *out << c.name; }

class CompressionInfoSweep : public ::testing::TestWithParam<ViewCase> {};

TEST_P(CompressionInfoSweep, EveryFailureIsReturnedAndNothingIsLeft) {
    const ViewCase c = GetParam();
    Scenario s;
    s.name = std::string("compression info ") + c.name;
    s.run = [c](hostkit::HostSession& session) {
        Outcome out;
        KelRef<IKelCompressionInfo> info;
        out.result = session.module().get(kDecompressorClassId, info);
        if (out.result != kResOk) return out;
        auto* format = new hostkit::FormatObject(QrbDescription());
        out.result = c.compressed ? info->DescribeCompressed(format) : info->DescribeDecompressed(format);
        format->Release();
        info.reset();
        return out;
    };
    qrbfault::Sweep(s);
}

const ViewCase kViews[] = {{"Compressed", true}, {"Decompressed", false}};

INSTANTIATE_TEST_SUITE_P(Faults, CompressionInfoSweep, ::testing::ValuesIn(kViews),
                         [](const ::testing::TestParamInfo<ViewCase>& info) { return std::string(info.param.name); });

// The format check reads one value of the host's dictionary.
TEST(CheckFormatSweep, TheDictionarysFailureIsReturned) {
    Scenario s;
    s.name = "check format";
    s.run = [](hostkit::HostSession& session) {
        Outcome out;
        KelRef<IKelSoundDecompress> d;
        out.result = session.module().get(kDecompressorClassId, d);
        if (out.result != kResOk) return out;
        auto* format = new hostkit::Dict();
        format->Put(kDictTypeGuid, &kAgentClassId, sizeof(KelGuid), "SoundFormat_SampleType");
        out.result = d->CheckFormat(format);
        format->Release();
        d.reset();
        return out;
    };
    // The test's own Put comes first.
    s.expect = [](const Site& site) -> std::optional<Expect> {
        if (site.is("HostDict::Put")) return qrbfault::ExpectAny();
        return std::nullopt;
    };
    qrbfault::Sweep(s);
}

#ifdef QRB_FAULTS_WITH_CODECS

std::vector<std::uint8_t> DataFile(const char* name) {
    return qrbtest::ReadFileBytes(qrbtest::DataPath(name));
}

// Decoded bytes of a frame of the stereo MPEG-2 fixture (576 samples x 4).
constexpr std::uint32_t kDecodedFrameBytes = 576 * 4;
constexpr std::uint32_t kSeekFrames = 40;
constexpr std::uint32_t kBlockBytes = 4096;
constexpr int kBlocks = 3;

// The seek's walk over the frames through the bit reader: a stream that
// fails, ends early or brings nothing looks like the end of the data.
std::optional<Expect> PlaybackExpect(const Site& site) {
    const std::string phase = site.phase();
    if (phase == "seek") {
        if (site.is("HostStream::Read")) return qrbfault::ExpectCodeOrSuccess(kResEndOfData);
        // The seek to byte 0 and the seek onto the found frame report their
        // failure; the walk's own repositioning only ends the walk.
        if (site.is("HostStream::SetPosition") && !site.firstInPhase("HostStream::SetPosition") &&
            !site.lastInPhase("HostStream::SetPosition"))
            return qrbfault::ExpectCodeOrSuccess(kResEndOfData);
    }
    // The host decoder's feed takes an early end of its stream as the end of
    // the sound.
    if (phase == "decode" && site.is("HostStream::Read") && site.kind != FaultKind::Fail) return qrbfault::ExpectAny();
    return std::nullopt;
}

TEST(PlaybackSweep, BeginSeekDecodeEndReportEveryFailureAndReleaseEverything) {
    const std::vector<std::uint8_t> bytes = DataFile("mpeg/m2_22050_joint.mp3");
    ASSERT_FALSE(bytes.empty());
    Scenario s;
    s.name = "playback";
    s.codecs = true;
    s.run = [bytes](hostkit::HostSession& session) {
        Outcome out;
        KelRef<IKelSoundDecompress> d;
        out.result = session.module().get(kDecompressorClassId, d);
        if (out.result != kResOk) return out;
        auto* stream = new hostkit::MemoryStream(bytes);
        qrbfault::Mark("begin");
        out.result = d->BeginDecompress(nullptr, stream, nullptr, nullptr);
        if (out.result == kResOk) {
            qrbfault::Mark("seek");
            std::uint32_t inFrame = 0;
            out.result = d->SeekDecompress(kSeekFrames * kDecodedFrameBytes + 100, stream, nullptr, &inFrame);
        }
        if (out.result == kResOk) {
            qrbfault::Mark("decode");
            std::vector<std::uint8_t> block(kBlockBytes);
            hostkit::DecoderOutputBuffer buffer{block.data(), kBlockBytes};
            for (int i = 0; i < kBlocks && out.result == kResOk; ++i) {
                std::uint32_t count = 0;
                out.result = d->Decompress(&buffer, &count);
            }
        }
        if (out.result == kResOk) {
            qrbfault::Mark("end");
            out.result = d->EndDecompress(stream, nullptr);
        }
        qrbfault::Mark("release");
        stream->Release();
        d.reset();
        return out;
    };
    s.expect = PlaybackExpect;
    qrbfault::Sweep(s);
}

// The host's player over the module: the description's decompressed view,
// the format check, the timeline read from the data's start, the seek to a
// start late in the sound and the decoding to its end.
// MPEG-2.5 at 8 kHz, mono: 30 frames of 576 samples; the start lies in
// frame 25, past the priming frames and a turn of the synthesis ring, so
// the player seeks.
constexpr std::uint32_t kPlayerStartByte = 25 * 576 * 2 + 34;
constexpr std::uint32_t kPlayerBlockBytes = 700;

// The player's calls in the order of its steps: the timeline's probe is the
// first read; the module's seek runs between the decoder's first opening
// and its closing before decoding starts over.
bool IsProbe(const Site& site) { return site.is("HostStream::Read") && site.before("HostStream::Read") == 0; }
bool InSeek(const Site& site) { return site.before("Decoder::Open") > 0 && site.before("Decoder::Close") == 0; }

std::optional<Expect> PlayerExpect(const Site& site) {
    // The probe reads whatever the stream gives up to its end.
    if (IsProbe(site) && site.kind != FaultKind::Fail) return qrbfault::ExpectSuccess();
    // As in the module's own seek: a read that fails, ends early or brings
    // nothing ends the walk.
    if (InSeek(site) && site.is("HostStream::Read")) return qrbfault::ExpectCodeOrSuccess(kResEndOfData);
    if (!InSeek(site) && site.is("HostStream::Read") && site.kind != FaultKind::Fail) return qrbfault::ExpectAny();
    return std::nullopt;
}

// Plays mono data of the given rate and length through the host's player
// in the session, gathering what it delivers.
Outcome PlayMono(hostkit::HostSession& session, const std::vector<std::uint8_t>& bytes, std::int32_t rate,
                 std::int32_t frames, const hostkit::PlayOptions& options, hostkit::PlayReport* report) {
    Outcome out;
    SoundFormatRecord d{};
    d.sampleRate = rate;
    d.channels = 1;
    d.bytesPerSample = 2;
    d.bytesPerFrame = 2;
    d.frameCount = frames;
    d.savedDataSize = static_cast<std::uint32_t>(bytes.size());
    d.sampleType = kAgentClassId;
    d.compressionType = kDecompressorClassId;
    auto* description = new hostkit::FormatObject(d);
    auto* stream = new hostkit::MemoryStream(bytes);
    out.result = hostkit::PlayQrbSound(session.module(), stream, description, options,
                                       [&out](const std::uint8_t* data, std::uint32_t size) {
                                           out.output.insert(out.output.end(), data, data + size);
                                           return kResOk;
                                       },
                                       report);
    stream->Release();
    description->Release();
    return out;
}

// Whatever a failing run delivered is the start of what the fault-free run did.
// A probe that finds the stream empty finds no frames either: the sound
// is then placed by the module's seek alone.
void ExpectPlayedPrefix(const Site& site, const Expect&, const Outcome& clean, const Outcome& run) {
    if (IsProbe(site) && site.kind == FaultKind::Empty) return;
    ASSERT_LE(run.output.size(), clean.output.size());
    EXPECT_TRUE(std::equal(run.output.begin(), run.output.end(), clean.output.begin()))
        << "samples that differ from the fault-free run's";
}

TEST(PlayerSweep, EveryFailureStopsPlaybackWithItsCodeAndReleasesEverything) {
    const std::vector<std::uint8_t> bytes = DataFile("mpeg/m25_8000_mono.mp3");
    ASSERT_FALSE(bytes.empty());
    Scenario s;
    s.name = "player";
    s.codecs = true;
    s.run = [bytes](hostkit::HostSession& session) {
        hostkit::PlayOptions options;
        options.startByte = kPlayerStartByte;
        options.blockBytes = kPlayerBlockBytes;
        return PlayMono(session, bytes, 8000, 30 * 576, options, nullptr);
    };
    s.expect = PlayerExpect;
    s.checkOutput = ExpectPlayedPrefix;
    qrbfault::Sweep(s);
}

// The player in parts, side by side (the parts take turns while calls are
// counted, so that every run makes them in one order): the timeline's probe,
// the walk over the frames, each part's data read into a stream of its own,
// its decompressor made, begun, decoding and ended. MPEG-1 at 44100 Hz, mono:
// 78 frames, in three parts, from a start inside the first.
constexpr std::uint32_t kPartsStartByte = 3 * 1152 * 2 + 10;
constexpr unsigned kPartsJobs = 3;

std::optional<Expect> PartPlayerExpect(const Site& site) {
    if (IsProbe(site) && site.kind != FaultKind::Fail) return qrbfault::ExpectSuccess();
    // A read that ends early or brings nothing is the data's end: for the
    // walk over the frames, for a part's data and for its decoder alike.
    if (site.is("HostStream::Read") && site.kind != FaultKind::Fail) return qrbfault::ExpectAny();
    return std::nullopt;
}

TEST(PartPlayerSweep, EveryFailureOfEveryPartStopsPlaybackWithItsCodeAndReleasesEverything) {
    const std::vector<std::uint8_t> bytes = DataFile("mpeg/m1_44100_mono.mp3");
    ASSERT_FALSE(bytes.empty());
    Scenario s;
    s.name = "player in parts";
    s.codecs = true;
    s.run = [bytes](hostkit::HostSession& session) {
        hostkit::PlayOptions options;
        options.startByte = kPartsStartByte;
        options.jobs = kPartsJobs;
        options.minPartedBytes = 0;
        hostkit::PlayReport report;
        const Outcome out = PlayMono(session, bytes, 44100, 78 * 1152, options, &report);
        if (out.result == kResOk && hostkit::Faults::instance().injected() == 0) {
            EXPECT_EQ(report.parts, kPartsJobs) << "the fault-free run decodes in parts";
        }
        return out;
    };
    s.expect = PartPlayerExpect;
    s.checkOutput = ExpectPlayedPrefix;
    qrbfault::Sweep(s);
}

// The host's decoding stream in parts (an import's decode mode with decode
// jobs): the timeline's probe, the walk over the frames, the last part
// decoded for the sound's length, then each round's data read and decoded by
// the host's decoder components, read in order and after seeks back and
// forth. MPEG-1 at 44100 Hz, mono: 78 frames, in three parts.
Outcome ReadDecodingStream(hostkit::HostSession& session, const std::vector<std::uint8_t>& bytes) {
    Outcome out;
    session.host().setDecodeJobs(kPartsJobs, 0);
    KelRef<SoundServices> services;
    out.result = services.createFrom(session.host().callback(), kSoundServicesClassId);
    if (out.result != kResOk) return out;
    auto source = KelRef<hostkit::MemoryStream>::Adopt(new hostkit::MemoryStream(bytes));
    SoundFormatRecord input{};
    input.sampleType = kAgentClassId;
    input.sampleRate = 44100;
    input.channels = 1;
    input.compressionType = kDecompressorClassId;
    SoundFormatRecord described{};
    HostStream* opened = nullptr;
    out.result = services->OpenDecodingStream(&input.compressionType, &input, source.get(), 0, &described, &opened);
    auto stream = KelRef<HostStream>::Adopt(opened);
    if (out.result != kResOk) return out;
    // From a position to the end, in pieces.
    const auto readFrom = [&stream](std::uint32_t position, std::vector<std::uint8_t>& bytes) {
        KelResult r = stream->SetPosition(position);
        std::vector<std::uint8_t> piece(5000);
        while (r == kResOk) {
            std::uint32_t got = 0;
            r = stream->Read(piece.data(), static_cast<std::uint32_t>(piece.size()), &got);
            bytes.insert(bytes.end(), piece.begin(), piece.begin() + got);
        }
        return r == kResEndOfData ? kResOk : r;
    };
    // In order from the start; then from the middle and from near the start
    // again, which must give what the read in order gave there.
    out.result = readFrom(0, out.output);
    for (const std::size_t position : {out.output.size() / 2, std::size_t{100}}) {
        if (out.result != kResOk) return out;
        std::vector<std::uint8_t> again;
        out.result = readFrom(static_cast<std::uint32_t>(position), again);
        const std::size_t held = out.output.size() - std::min(position, out.output.size());
        EXPECT_TRUE(std::equal(again.begin(), again.begin() + std::min(again.size(), held),
                               out.output.begin() + static_cast<std::ptrdiff_t>(out.output.size() - held)))
            << "a seek's bytes that differ from those read in order";
    }
    return out;
}

TEST(DecodingStreamSweep, EveryFailureOfEveryPartEndsTheReadWithItsCodeAndReleasesEverything) {
    const std::vector<std::uint8_t> bytes = DataFile("mpeg/m1_44100_mono.mp3");
    ASSERT_FALSE(bytes.empty());
    Scenario s;
    s.name = "decoding stream in parts";
    s.codecs = true;
    s.run = [bytes](hostkit::HostSession& session) {
        const Outcome out = ReadDecodingStream(session, bytes);
        if (out.result == kResOk && hostkit::Faults::instance().injected() == 0) {
            EXPECT_EQ(out.output.size(), 78u * 1152 * 2) << "the fault-free run reads the whole sound";
        }
        return out;
    };
    s.expect = PartPlayerExpect;
    s.checkOutput = ExpectPlayedPrefix;
    qrbfault::Sweep(s);
}

#endif

}  // namespace
