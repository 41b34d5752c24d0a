// Decode mode: a QRB file made from a real MPEG stream imports as the PCM
// that libmpg123 makes of the same frames, exactly the encoded sample frames
// when an encoder info frame records delay and padding.
#include <gtest/gtest.h>
#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "hostkit/core/faults.h"
#include "hostkit/core/live_objects.h"
#include "hostkit/core/memory_stream.h"
#include "kel/ids.h"
#include "kel/ref.h"
#include "kel/sound_services.h"
#include "playback_support.h"
#include "tests/support/codec_fixture.h"
#include "tests/support/import_session.h"
#include "tests/support/qrb_builder_import.h"

namespace {

using hostkit::BufferSoundReceptor;
using hostkit::Faults;
using hostkit::FaultKind;
using hostkit::ReceptorMode;
using hostkit::StreamSoundReceptor;
using qrbtest::CodecSessionTest;
using qrbtest::ImportQrbSpec;
using qrbtest::ImportRun;

// The tests that need an encoder info frame share this vector. RecordedFrames has to find a frame
// count in it, or the exact-count test stops at its first assertion.
const char kLameVector[] = "vectors/l3-nonstandard-sin1k0db_lame_vbrtag.bit";

using qrbtest::DecodeDirectly;
using qrbtest::Direct;

// Sample frames an encoder info frame records: frames x 1152 - delay - padding.
long RecordedFrames(const std::vector<std::uint8_t>& data) {
    // The tag sits after the frame header and side information, whose size depends on the MPEG
    // version and channel mode, so it is searched for near the start instead of read at a fixed
    // offset. The bound on i keeps the four-byte comparison inside the data.
    for (std::size_t i = 0; i + 4 < data.size() && i < 200; ++i) {
        if (std::memcmp(&data[i], "Xing", 4) != 0 && std::memcmp(&data[i], "Info", 4) != 0) continue;
        const std::uint8_t* p = &data[i + 4];
        const std::uint32_t flags = (p[0] << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
        p += 4;
        // Bit 0 says that a frame count is present. Without one there is nothing to compute from,
        // and -1 tells the caller so, as it does when no tag is found.
        if (!(flags & 1)) return -1;
        const long frames = (p[0] << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
        p += 4;
        // The optional fields come in this order: a byte count of 4, a seek table of 100 and a
        // quality value of 4. Each is present only if its flag is set, so each has to be skipped
        // on its own for p to land on the encoder's bytes.
        if (flags & 2) p += 4;
        if (flags & 4) p += 100;
        if (flags & 8) p += 4;
        // Delay and padding share three bytes, twelve bits each, with the middle byte split
        // between them. For example 0x24 0x03 0xE8 gives a delay of 0x240 = 576 and a padding of
        // 0x3E8 = 1000.
        const long delay = (p[21] << 4) | (p[22] >> 4);
        const long padding = ((p[22] & 0x0F) << 8) | p[23];
        return frames * 1152 - delay - padding;
    }
    return -1;
}

// One import to try: which stream to wrap, the version and gap the QRB file is built with, and
// whether the sound goes to the buffer receptor or to the stream receptor.
struct DecodeCase {
    const char* vector;
    std::uint32_t version;
    std::uint32_t gapBytes;
    bool buffer;
};

class DecodeImportTest : public CodecSessionTest, public ::testing::WithParamInterface<DecodeCase> {};

// The expected sound comes from decoding the bare vector directly; the actual one comes from
// wrapping the same bytes in a QRB file and importing that through the module. Both have to agree
// byte for byte, and the description has to fit those bytes.
TEST_P(DecodeImportTest, ImportsThePcmOfTheFrames) {
    const DecodeCase& c = GetParam();
    const std::string vectorPath = qrbtest::DataPath(c.vector);
    const Direct direct = DecodeDirectly(vectorPath);
    // An empty reference would let an import that delivers nothing pass the comparison below.
    ASSERT_FALSE(direct.pcm.empty());
    ImportQrbSpec spec;
    spec.version = c.version;
    spec.gapBytes = c.gapBytes;
    spec.sampleRate = static_cast<std::int32_t>(direct.rate);
    spec.channels = static_cast<std::int16_t>(direct.channels);
    // Anchors are added from version 3 on. For the cases with version 0 or 2 the list stays empty,
    // and the check on the anchor count then expects none to be delivered.
    if (c.version >= 3) spec.anchors = {{500, "half"}, {1000, "second"}};
    spec.data = qrbtest::ReadFileBytes(vectorPath);
    const std::string path = qrbtest::ScratchFile("decode.qrb", qrbtest::BuildImportQrb(spec));

    ImportRun run(module(), path);
    // The results are kept outside the branches because each receptor is a different type and ends
    // with its own branch, while the checks below are the same for both.
    hostkit::ReceivedSound sound;
    std::vector<hostkit::ReceivedAnchor> anchors;
    if (c.buffer) {
        BufferSoundReceptor receptor(ReceptorMode::Decode, true, 1001);
        ASSERT_EQ(run.import(static_cast<IKelReceptorSoundBuffer*>(&receptor), IKelReceptorSoundBuffer::kIid), kResOk);
        sound = receptor.received();
        anchors = receptor.anchorReceptor()->anchors();
    } else {
        StreamSoundReceptor receptor(ReceptorMode::Decode, true, 1001);
        ASSERT_EQ(run.import(static_cast<IKelReceptorSoundStream*>(&receptor), IKelReceptorSoundStream::kIid), kResOk);
        sound = receptor.received();
        anchors = receptor.anchorReceptor()->anchors();
    }
    EXPECT_FALSE(run.stream()->isOpen());
    // The vectors are compared inside EXPECT_TRUE so that a mismatch prints the two sizes and not
    // the contents of both sounds.
    EXPECT_TRUE(sound.bytes == direct.pcm) << sound.bytes.size() << " vs " << direct.pcm.size();

    const SoundFormatRecord& d = sound.description;
    // Decoded samples are 16 bits wide, so a frame takes 2 bytes in mono and 4 in stereo. The
    // frame count expected below is the size of the PCM divided by this.
    const std::int32_t frameBytes = 2 * direct.channels;
    EXPECT_EQ(d.dataOffset, 0u);
    EXPECT_EQ(d.dataSize, direct.pcm.size());
    EXPECT_EQ(d.sampleRate, direct.rate);
    EXPECT_EQ(d.channels, direct.channels);
    EXPECT_EQ(d.bitsPerSample, 16);
    EXPECT_EQ(d.bytesPerSample, 2);
    EXPECT_EQ(d.bytesPerFrame, frameBytes);
    EXPECT_EQ(static_cast<std::size_t>(d.frameCount), direct.pcm.size() / frameBytes);
    // The receptor gets plain samples, so the description must no longer name the compression of
    // the source data.
    EXPECT_TRUE(GuidIsNull(d.compressionType));
    EXPECT_EQ(anchors.size(), spec.anchors.size());
    // An anchor's time in milliseconds becomes a frame at the decoded rate: at 44100 Hz, 500 ms is
    // frame 22050 and 1000 ms is frame 44100.
    for (std::size_t i = 0; i < anchors.size(); ++i)
        EXPECT_EQ(anchors[i].frame, static_cast<std::int32_t>(direct.rate * spec.anchors[i].timeMs / 1000));
}

// The cases mix file versions 0, 2 and 3 with both receptors. Nonzero gaps are tried with version
// 3 only, once with each receptor.
INSTANTIATE_TEST_SUITE_P(Vectors, DecodeImportTest,
                         ::testing::Values(DecodeCase{kLameVector, 3, 0, false}, DecodeCase{kLameVector, 2, 0, true},
                                           DecodeCase{"vectors/l2-fl13.bit", 3, 64, true},
                                           DecodeCase{"vectors/l1-fl1.bit", 0, 0, false},
                                           DecodeCase{"vectors/l3-si_huff.bit", 3, 0, true},
                                           DecodeCase{"vectors/l3-si_huff.bit", 3, 200, false}));

// This check does not lean on the direct decoder: the expected length is worked out from the info
// frame's own fields, so delay and padding that were left in the sound would show as extra frames.
TEST_F(CodecSessionTest, AnInfoFrameWithDelayAndPaddingGivesExactlyTheEncodedFrames) {
    const std::vector<std::uint8_t> data = qrbtest::ReadFileBytes(qrbtest::DataPath(kLameVector));
    const long recorded = RecordedFrames(data);
    ASSERT_GT(recorded, 0);
    ImportQrbSpec spec;
    spec.data = data;
    ImportRun run(module(), qrbtest::ScratchFile("lame.qrb", qrbtest::BuildImportQrb(spec)));
    BufferSoundReceptor receptor(ReceptorMode::Decode, false, 4096);
    ASSERT_EQ(run.import(static_cast<IKelReceptorSoundBuffer*>(&receptor), IKelReceptorSoundBuffer::kIid), kResOk);
    const SoundFormatRecord& d = receptor.received().description;
    EXPECT_EQ(d.frameCount, recorded);
    EXPECT_EQ(receptor.received().bytes.size(), static_cast<std::size_t>(recorded * d.bytesPerFrame));
}

class DecodingStreamTest : public CodecSessionTest {
protected:
    // A decoding stream straight over the vector's bytes in memory.
    HostStream* open(const std::vector<std::uint8_t>& data, SoundFormatRecord& out) {
        // The stream gets its own copy, so the caller's vector stays as it was. The description
        // passed in keeps the default 22050 Hz mono, whatever the data's own rate and channels
        // are.
        return open(std::make_shared<std::vector<std::uint8_t>>(data), out);
    }
    // One over bytes the test keeps a hold of.
    HostStream* open(std::shared_ptr<std::vector<std::uint8_t>> data, SoundFormatRecord& out,
                     std::int32_t rate = 22050, std::int32_t channels = 1) {
        // This reference and the one to the source end when the function returns, while the stream
        // is used afterwards, so the stream has to keep alive whatever it still needs.
        KelRef<SoundServices> services;
        EXPECT_EQ(services.createFrom(host().callback(), kSoundServicesClassId), kResOk);
        auto source = KelRef<hostkit::MemoryStream>::Adopt(new hostkit::MemoryStream(std::move(data)));
        SoundFormatRecord input{};
        input.sampleType = kAgentClassId;
        input.sampleRate = rate;
        input.channels = channels;
        input.compressionType = kDecompressorClassId;
        HostStream* stream = nullptr;
        // ASSERT macros cannot be used in a function that returns a value, so a failure is only
        // recorded here and the callers test the returned pointer before they use it. They also
        // adopt it, which makes them its owner.
        EXPECT_EQ(services->OpenDecodingStream(&input.compressionType, &input, source.get(), 0, &out, &stream), kResOk);
        return stream;
    }
};

TEST_F(DecodingStreamTest, SeeksBackAndForwardWithinTheDecodedSound) {
    const Direct direct = DecodeDirectly(qrbtest::DataPath("vectors/l2-fl13.bit"));
    SoundFormatRecord out{};
    auto stream = KelRef<HostStream>::Adopt(open(qrbtest::ReadFileBytes(qrbtest::DataPath("vectors/l2-fl13.bit")), out));
    ASSERT_TRUE(stream);
    std::uint32_t end = 0;
    ASSERT_EQ(stream->GetEnd(&end), kResOk);
    ASSERT_EQ(end, direct.pcm.size());
    std::vector<std::uint8_t> piece(1000);
    std::uint32_t got = 0;
    // Each read moves the stream on by 1000 bytes, so the second 12345 is a step back from 13345
    // and not a seek to the current place. The last position leaves exactly one full piece.
    for (std::uint32_t position : {5000u, 0u, 12345u, 12345u, end - 1000}) {
        SCOPED_TRACE(position);
        ASSERT_EQ(stream->SetPosition(position), kResOk);
        ASSERT_EQ(stream->Read(piece.data(), 1000, &got), kResOk);
        EXPECT_TRUE(std::equal(piece.begin(), piece.end(), direct.pcm.begin() + position));
    }
    // The previous read ended at the last byte, so even one more byte gives the end of the data
    // and a count of zero.
    EXPECT_EQ(stream->Read(piece.data(), 1, &got), kResEndOfData);
    EXPECT_EQ(got, 0u);
    EXPECT_NE(stream->SetPosition(end + 1), kResOk);
}

// A seek decodes from the start or from where the stream stands: a source
// that fails on the way, or that holds less than when the stream was opened,
// stops the seek with its failure or the end of the data.
TEST_F(DecodingStreamTest, ASeekOverAFailingOrCutSourceReportsIt) {
    const std::vector<std::uint8_t> bytes = qrbtest::ReadFileBytes(qrbtest::DataPath("vectors/l2-fl13.bit"));
    ASSERT_FALSE(bytes.empty());
    const struct {
        const char* name;
        bool readFirst;   // a read before the seek starts the decoder
        bool cut;         // the source loses its second half
        bool failReads;   // every read of the source fails
        KelResult expected;
    } cases[] = {
        {"a failing source when the decoder starts", false, false, true, hostkit::kResInjected},
        {"a failing source while decoding forward", true, false, true, hostkit::kResInjected},
        {"a source cut before the decoder starts", false, true, false, kResEndOfData},
        {"a source cut while decoding forward", true, true, false, kResEndOfData},
    };
    for (const auto& c : cases) {
        // Each case needs a fresh copy because a cut shrinks the vector, and the stream reads from
        // that same shared vector.
        auto data = std::make_shared<std::vector<std::uint8_t>>(bytes);
        SoundFormatRecord out{};
        auto stream = KelRef<HostStream>::Adopt(open(data, out));
        ASSERT_TRUE(stream) << c.name;
        std::uint32_t end = 0;
        ASSERT_EQ(stream->GetEnd(&end), kResOk);
        std::vector<std::uint8_t> piece(1000);
        std::uint32_t got = 0;
        if (c.readFirst) {
            ASSERT_EQ(stream->Read(piece.data(), 1000, &got), kResOk) << c.name;
        }
        // The source is changed only after the stream was opened and its end taken. The seek
        // target is therefore still within the length found at opening, and the failure has to
        // come from decoding toward it.
        if (c.cut) data->resize(data->size() / 2);
        if (c.failReads) Faults::instance().failFrom(1, FaultKind::Fail, hostkit::kResInjected, "HostStream::Read");
        EXPECT_EQ(stream->SetPosition(end - 1000), c.expected) << c.name;
        // The fault would otherwise stay armed and break the reads of the next case.
        Faults::instance().reset();
    }
}

// An empty sound in the description's terms; one that gives no rate or
// channels either has none.
TEST_F(DecodingStreamTest, DataWithoutFramesIsAnEmptySound) {
    // A frame header starts with a run of set bits, which bytes of 0x11 cannot form, so those 5000
    // bytes hold no frame. The last case gives neither rate nor channels, and the output then has
    // to report zero for both.
    const struct {
        std::vector<std::uint8_t> data;
        std::int32_t rate;
        std::int32_t channels;
    } cases[] = {
        {{}, 22050, 1},
        {std::vector<std::uint8_t>(5000, 0x11), 22050, 1},
        {std::vector<std::uint8_t>(5000, 0x11), 0, 0},
    };
    for (const auto& c : cases) {
        SoundFormatRecord out{};
        auto stream = KelRef<HostStream>::Adopt(
            open(std::make_shared<std::vector<std::uint8_t>>(c.data), out, c.rate, c.channels));
        ASSERT_TRUE(stream);
        EXPECT_EQ(out.dataSize, 0u);
        EXPECT_EQ(out.frameCount, 0);
        EXPECT_EQ(out.sampleRate, c.rate);
        EXPECT_EQ(out.channels, c.channels);
        EXPECT_EQ(out.bytesPerSecond, static_cast<std::uint32_t>(c.rate * c.channels * 2));
        std::uint8_t byte = 0;
        // Starting at 7 shows that Read itself sets the count to zero when there is no data.
        std::uint32_t got = 7;
        EXPECT_EQ(stream->Read(&byte, 1, &got), kResEndOfData);
        EXPECT_EQ(got, 0u);
    }
}

// Live decoder components of the host's own: a decoding stream in parts holds
// one for each part of a round; the one pass holds none.
std::size_t LiveDecoderComponents() {
    std::size_t n = 0;
    // Searching backwards from position 0 can match only at the start of the line, which makes
    // this a prefix test. The space after the name keeps longer class names out of the count.
    for (const std::string& line : hostkit::LiveObjects::instance().describe())
        if (line.rfind("DecoderComponent ", 0) == 0) ++n;
    return n;
}

// The bytes from the stream's position to its end, read in pieces of an odd size.
std::vector<std::uint8_t> ReadToEnd(HostStream* stream) {
    std::vector<std::uint8_t> all;
    // With 7777 bytes a piece ends in the middle of a 16-bit sample, so the stream has to carry on
    // correctly from an odd position.
    std::vector<std::uint8_t> piece(7777);
    for (;;) {
        std::uint32_t got = 0;
        const KelResult r = stream->Read(piece.data(), static_cast<std::uint32_t>(piece.size()), &got);
        // The bytes are kept before the result is looked at, because the read that reports the end
        // of the data can still deliver a short last piece.
        all.insert(all.end(), piece.begin(), piece.begin() + got);
        if (r != kResOk) {
            EXPECT_EQ(r, kResEndOfData);
            return all;
        }
    }
}

// The decoding stream in parts against the one pass: the same description,
// the same bytes read in order, and the same bytes after every seek, back,
// forward inside a part, across parts and to the end. MPEG-1 data of one
// kind throughout decodes in parts, other data in one pass.
TEST_F(DecodingStreamTest, InPartsGivesTheOnePassBytesAndSeeksExactly) {
    const struct {
        const char* file;
        bool parted;
    } cases[] = {
        {"vectors/l1-fl1.bit", true},
        {"vectors/l2-fl10.bit", true},
        {"vectors/l3-he_44khz.bit", true},
        {"vectors/l3-nonstandard-sin1k0db_lame_vbrtag.bit", true},
        {"mpeg/m1_44100_mono.mp3", true},
        {"vectors/M2L3_noise.bit", false},
        {"vectors/l3-he_free.bit", false},
        {"mpeg/m25_12000_joint_lametag.mp3", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<std::uint8_t> data = qrbtest::ReadDataFile(c.file);
        ASSERT_FALSE(data.empty());
        // One job gives the single pass, whose output is the reference for every job count below.
        // The setting has to be made before the stream is opened.
        host().setDecodeJobs(1, 0);
        SoundFormatRecord one{};
        auto onePass = KelRef<HostStream>::Adopt(open(data, one));
        ASSERT_TRUE(onePass);
        const std::vector<std::uint8_t> expected = ReadToEnd(onePass.get());
        onePass.reset();
        ASSERT_EQ(expected.size(), one.dataSize);
        // This keeps the fixed seek positions in range: with 20001 bytes, end / 2 + 9000 is 19000
        // and still leaves a full piece of 1000.
        ASSERT_GT(expected.size(), 20000u);
        for (unsigned jobs : {2u, 3u, 64u}) {
            SCOPED_TRACE(jobs);
            host().setDecodeJobs(jobs, 0);
            SoundFormatRecord out{};
            auto stream = KelRef<HostStream>::Adopt(open(data, out));
            ASSERT_TRUE(stream);
            // Counted while the stream is alive, this shows whether the data really went the way
            // the case expects; equal bytes alone would not tell the two ways apart.
            EXPECT_EQ(LiveDecoderComponents() > 0, c.parted);
            EXPECT_EQ(std::memcmp(&out, &one, sizeof(out)), 0) << "the description of the one pass";
            EXPECT_TRUE(ReadToEnd(stream.get()) == expected);
            const auto end = static_cast<std::uint32_t>(expected.size());
            std::vector<std::uint8_t> piece(1000);
            // The stream stands at its end when the first seek goes back. After the read at end /
            // 2 the next position is just one byte ahead, 1 and 3 fall inside a sample, and end
            // itself is a valid position with nothing left to read.
            for (std::uint32_t position : {5000u, 0u, end / 2, end / 2 + 1001, end / 2 + 9000, 12345u, 3u,
                                           end - 1000, 1u, end}) {
                SCOPED_TRACE(position);
                ASSERT_EQ(stream->SetPosition(position), kResOk);
                std::uint32_t got = 0;
                const std::uint32_t want = std::min<std::uint32_t>(1000, end - position);
                const KelResult r = stream->Read(piece.data(), 1000, &got);
                // Only a read cut short reports the end. At end - 1000 the full piece fits and the
                // result is kResOk; at end the wanted count is 0 and the result is kResEndOfData.
                EXPECT_EQ(r, want < 1000 ? kResEndOfData : kResOk);
                ASSERT_EQ(got, want);
                EXPECT_TRUE(std::equal(piece.begin(), piece.begin() + got, expected.begin() + position));
            }
        }
    }
    host().setDecodeJobs(1, 0);
}

// The module's import in decode mode, with the host's decoding stream in
// parts: the sound and description of the one pass, to either receptor.
TEST_F(DecodingStreamTest, AnImportInDecodeModeInPartsGivesTheOnePassSound) {
    for (const char* vector : {kLameVector, "vectors/l1-fl1.bit", "vectors/l3-he_44khz.bit"}) {
        SCOPED_TRACE(vector);
        ImportQrbSpec spec;
        spec.data = qrbtest::ReadFileBytes(qrbtest::DataPath(vector));
        spec.anchors = {{500, "half"}};
        const std::string path = qrbtest::ScratchFile("parts.qrb", qrbtest::BuildImportQrb(spec));
        for (const bool buffer : {false, true}) {
            SCOPED_TRACE(buffer ? "buffer" : "stream");
            // Index 0 holds the sound made with one job and index 1 the one made with three, for
            // the same file and the same kind of receptor.
            hostkit::ReceivedSound sounds[2];
            for (const unsigned jobs : {1u, 3u}) {
                // The job count is set before the import runs, since the decoding stream is opened
                // during it.
                host().setDecodeJobs(jobs, 0);
                ImportRun run(module(), path);
                hostkit::ReceivedSound& sound = sounds[jobs == 1 ? 0 : 1];
                if (buffer) {
                    BufferSoundReceptor receptor(ReceptorMode::Decode, true, 3001);
                    ASSERT_EQ(run.import(static_cast<IKelReceptorSoundBuffer*>(&receptor),
                                         IKelReceptorSoundBuffer::kIid),
                              kResOk);
                    sound = receptor.received();
                } else {
                    StreamSoundReceptor receptor(ReceptorMode::Decode, true, 3001);
                    ASSERT_EQ(run.import(static_cast<IKelReceptorSoundStream*>(&receptor),
                                         IKelReceptorSoundStream::kIid),
                              kResOk);
                    sound = receptor.received();
                }
            }
            // Two imports that both delivered nothing would otherwise count as equal.
            ASSERT_FALSE(sounds[0].bytes.empty());
            EXPECT_TRUE(sounds[1].bytes == sounds[0].bytes);
            EXPECT_EQ(std::memcmp(&sounds[1].description, &sounds[0].description, sizeof(SoundFormatRecord)), 0);
        }
    }
    host().setDecodeJobs(1, 0);
}

// Names a host operation and which of its calls is to fail, counted from 1.
struct DecodeFault {
    const char* op;
    std::uint64_t nth;
};

class DecodeFaultTest : public CodecSessionTest, public ::testing::WithParamInterface<DecodeFault> {};

// The decoder's rows: creating sound services, the decoding stream, its Open.
TEST_P(DecodeFaultTest, FailuresOfTheDecoderStepReachTheHost) {
    const DecodeFault& f = GetParam();
    ImportQrbSpec spec;
    spec.data = qrbtest::ReadFileBytes(qrbtest::DataPath("vectors/l2-fl13.bit"));
    ImportRun run(module(), qrbtest::ScratchFile("fault.qrb", qrbtest::BuildImportQrb(spec)));
    BufferSoundReceptor receptor(ReceptorMode::Decode, true, 4096);
    Faults::instance().failCall(f.nth, FaultKind::Fail, hostkit::kResInjected, f.op);
    EXPECT_EQ(run.import(static_cast<IKelReceptorSoundBuffer*>(&receptor), IKelReceptorSoundBuffer::kIid),
              hostkit::kResInjected);
    // Exactly one injected fault proves that the named call was reached and that the result above
    // comes from it.
    EXPECT_EQ(Faults::instance().injected(), 1u);
    // The failure comes before any output: the receptor has been given neither a format nor bytes,
    // and the source stream is closed all the same.
    EXPECT_EQ(receptor.received().formats, 0);
    EXPECT_TRUE(receptor.received().bytes.empty());
    EXPECT_FALSE(run.stream()->isOpen());
}

// The numbers depend on the order of calls within an import. A change that adds or removes an
// earlier CreateInstance or Open call shifts them, and the row would then fail a different step.
INSTANTIATE_TEST_SUITE_P(Rows, DecodeFaultTest,
                         ::testing::Values(DecodeFault{"HostCallback::CreateInstance", 5},
                                           DecodeFault{"SoundServices::OpenDecodingStream", 1},
                                           DecodeFault{"HostStream::Open", 3}));

// Every host call of a decoding import fails in turn; nothing is left.
TEST_F(CodecSessionTest, EveryHostCallOfADecodingImportCanFail) {
    ImportQrbSpec spec;
    spec.anchors = {{10, "a"}};
    spec.data = qrbtest::ReadFileBytes(qrbtest::DataPath("vectors/l2-fl13.bit"));
    const std::string path = qrbtest::ScratchFile("sweep.qrb", qrbtest::BuildImportQrb(spec));
    // The loop has no fixed end. If an import made 40 host calls, rounds 1 to 40 would each fail
    // one of them, and round 41 would find nothing to fail and stop.
    for (std::uint64_t nth = 1;; ++nth) {
        SCOPED_TRACE(nth);
        Faults::instance().reset();
        KelResult r = kResOk;
        {
            // The inner block ends the run and the receptor before the checks for leftovers, which
            // would otherwise count objects that the test itself still holds.
            ImportRun run(module(), path);
            StreamSoundReceptor receptor(ReceptorMode::Decode, true, 4096);
            // No operation is named, so calls of every kind count toward nth.
            Faults::instance().failCall(nth, FaultKind::Fail);
            r = run.import(static_cast<IKelReceptorSoundStream*>(&receptor), IKelReceptorSoundStream::kIid);
        }
        EXPECT_EQ(library().canUnloadNow(), kResOk);
        EXPECT_EQ(hostkit::LiveObjects::instance().strays(), 0u);
        // With no fault injected, nth has passed the last host call, and this undisturbed import
        // has to succeed. Rounds with a fault are checked only for what they leave behind.
        if (Faults::instance().injected() == 0) {
            EXPECT_EQ(r, kResOk);
            break;
        }
        // Stops the sweep if the number of host calls never runs out.
        ASSERT_LT(nth, 100000u);
    }
}

}  // namespace
