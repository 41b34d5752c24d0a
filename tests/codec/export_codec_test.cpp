// Whole exports with the real codec adapters: sound files with cue points
// through LAME into QRB files, checked by parsing the file and decoding its
// frames with libmpg123; MP3 files wrapped without re-encoding.
#include <gtest/gtest.h>
#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "hostkit/codec/conversion_encoders.h"
#include "hostkit/codec/mp3_source.h"
#include "hostkit/codec/sound_file_source.h"
#include "hostkit/codec/sound_file_writer.h"
#include "hostkit/core/dict.h"
#include "hostkit/core/memory_stream.h"
#include "kel/ids.h"
#include "kel/module_interfaces.h"
#include "tests/support/codec_fixture.h"
#include "tests/support/qrb_builder_import.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr double kPi = 3.14159265358979323846;

// Low byte first, the order of the PCM input and of the tag fields built below.
void Le16(Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Low half first, so 2000 (0x7D0) becomes D0 07 00 00.
void Le32(Bytes& b, std::uint32_t v) {
    Le16(b, static_cast<std::uint16_t>(v));
    Le16(b, static_cast<std::uint16_t>(v >> 16));
}
// A mono sine with a peak of 12000, well inside 16 bits. It depends only on its arguments, so a
// test can make the same tone again at another rate to compare with.
std::vector<std::int16_t> Tone(std::uint32_t frames, std::int32_t rate, double hz) {
    std::vector<std::int16_t> samples(frames);
    for (std::uint32_t i = 0; i < frames; ++i)
        samples[i] = static_cast<std::int16_t>(12000.0 * std::sin(2.0 * kPi * hz * i / rate));
    return samples;
}

// A mono 16-bit WAV file with cue points and their "labl" labels.
void WriteWav(const std::string& path, std::int32_t rate, const std::vector<std::int16_t>& samples,
              const std::vector<hostkit::SoundCue>& cues) {
    // The helper returns void because ASSERT_TRUE needs that. The channel count is fixed at 1.
    ASSERT_TRUE(hostkit::WriteSoundFile(path, hostkit::SoundFileWriter::Kind::Wav, rate, 1, samples, cues)) << path;
}

// High byte first: 00 00 56 22 gives 22050. The at() calls throw on a file that is too short
// instead of reading past it, and each high byte is widened before its shift so that the sign bit
// of an int is never touched.
std::uint32_t Be32(const Bytes& b, std::size_t at) {
    return (std::uint32_t{b.at(at)} << 24) | (std::uint32_t{b.at(at + 1)} << 16) | (std::uint32_t{b.at(at + 2)} << 8) |
           b.at(at + 3);
}

// The header fields in host byte order, the anchors as pairs of time in milliseconds and label,
// and the sound bytes as they were stored.
struct QrbFile {
    std::uint32_t sampleRate = 0, bitRate = 0, frameCount = 0, channels = 0, bytesPerSample = 0;
    std::vector<std::pair<std::uint32_t, std::string>> anchors;
    Bytes data;
};

// Reads the header at fixed offsets, then the anchors, and takes the rest as sound data. The
// expectations inside also check the layout in each test that parses a file.
QrbFile ParseQrb(const Bytes& b) {
    QrbFile q;
    const std::uint32_t headerLength = Be32(b, 0);
    EXPECT_EQ(Be32(b, 4), 3u);
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "ZOTH");
    q.sampleRate = Be32(b, 8);
    q.bitRate = Be32(b, 12);
    q.frameCount = Be32(b, 20);
    q.bytesPerSample = (b.at(32) << 8) | b.at(33);
    q.channels = (b.at(34) << 8) | b.at(35);
    const std::uint32_t count = Be32(b, 320);
    // The stored length leaves out its own four bytes. With three anchors it is 320 + 108 = 428,
    // the anchors fill bytes 324 to 431, and the sound starts at 432, which is headerLength + 4.
    EXPECT_EQ(headerLength, 320 + 36 * count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t at = 324 + 36 * i;
        const char* label = reinterpret_cast<const char*>(&b.at(at + 4));
        // A label may fill all 32 bytes with no terminator, so the search for its end is bounded.
        q.anchors.emplace_back(Be32(b, at), std::string(label, strnlen(label, 32)));
    }
    q.data.assign(b.begin() + headerLength + 4, b.end());
    return q;
}

// Gapless decoding of MPEG audio data with libmpg123.
std::vector<std::int16_t> DecodeMpeg(const Bytes& data, long& rate, int& channels) {
    int err = MPG123_OK;
    mpg123_handle* h = mpg123_new(nullptr, &err);
    // Gapless mode drops the delay and padding that the encoder's info frame records. Without it
    // the decoded count and position would not match the source.
    mpg123_param(h, MPG123_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0);
    mpg123_open_feed(h);
    std::vector<std::int16_t> out;
    std::vector<unsigned char> buffer(65536);
    size_t done = 0;
    // All the input goes in with this first call; the calls in the loop pass none and only draw
    // out what is still decoded.
    int r = mpg123_decode(h, data.data(), data.size(), buffer.data(), buffer.size(), &done);
    for (;;) {
        // The format is announced before the first samples, and only here are rate and channels
        // set. If no frame is found they keep the caller's values.
        if (r == MPG123_NEW_FORMAT) {
            int encoding = 0;
            mpg123_getformat(h, &rate, &channels, &encoding);
        }
        const auto* s = reinterpret_cast<const std::int16_t*>(buffer.data());
        // done counts bytes, and each sample takes two. It is zero when only the format was
        // announced, and then nothing is added.
        out.insert(out.end(), s, s + done / 2);
        // Wanting more input is the end only when the call also gave no output; otherwise those
        // samples are kept and the loop goes round again.
        if (r == MPG123_ERR || (r == MPG123_NEED_MORE && done == 0)) break;
        r = mpg123_decode(h, nullptr, 0, buffer.data(), buffer.size(), &done);
    }
    // The last frame comes out only when the stream is known to end.
    mpg123_feed(h, nullptr, 0);
    mpg123_delete(h);
    return out;
}

// Normalised correlation of two sample sequences over the shorter length.
double Correlation(const std::vector<std::int16_t>& a, const std::vector<std::int16_t>& b) {
    // The result is 1 for the same shape at whatever volume, and it falls quickly with a shift:
    // 440 Hz at 22050 has a period of about 50 samples, so 12 or 13 samples of delay bring it near
    // 0. Silent or empty input gives 0/0, and that NaN fails the tests' greater-than check.
    double ab = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        ab += double(a[i]) * b[i];
        aa += double(a[i]) * a[i];
        bb += double(b[i]) * b[i];
    }
    return ab / std::sqrt(aa * bb);
}

// Adds the one path the tests share: make the host's writer, give it a source, set options, export
// to a file. A test then reads the file back and judges it by its contents.
class ExportCodecTest : public qrbtest::CodecSessionTest {
protected:
    // Exports what source delivers to path; options are set first when given.
    KelResult exportFile(hostkit::SourceReader* source, const std::string& path,
                         const std::function<void(hostkit::Dict&)>& options = {}) {
        IKelWriter* writer = make<IKelWriter>(kAgentClassId, IKelWriter::kIid);
        if (writer == nullptr) return kResNotImplemented;
        // From here each step runs only if the one before succeeded, and the first failure is what
        // the caller gets. The releases at the end run either way. The source stays the caller's
        // to release.
        KelResult r = writer->SetSource(source);
        if (r == kResOk && options) {
            HostDict* dict = nullptr;
            r = writer->GetOptions(&dict);
            if (r == kResOk) {
                // The interface pointer is turned into the host's own Dict so that the callbacks
                // can use Put directly.
                options(*hostkit::AsHostObject<hostkit::Dict>(dict));
                dict->Release();
            }
        }
        auto* file = new hostkit::FileRef(path);
        if (r == kResOk) r = writer->ExportToFile(file);
        file->Release();
        writer->Release();
        return r;
    }
};

TEST_F(ExportCodecTest, WavWithCuesBecomesMpegFramesWithAnchors) {
    const std::int32_t rate = 22050;
    const std::uint32_t frames = 30000;
    const auto samples = Tone(frames, rate, 440.0);
    // The first frame, the exact middle of a second and the last frame, the last with a label
    // longer than the 32 bytes an anchor holds.
    const std::vector<hostkit::SoundCue> cues{{0, "start"}, {11025, "middle"}, {29999, std::string(40, 'x')}};
    const std::string wav = qrbtest::ScratchPath("cues.wav");
    WriteWav(wav, rate, samples, cues);
    const std::string qrb = qrbtest::ScratchPath("cues.qrb");
    auto* source = new hostkit::SoundFileSource(wav);
    ASSERT_EQ(exportFile(source, qrb), kResOk);
    source->Release();

    const QrbFile q = ParseQrb(qrbtest::ReadFileBytes(qrb));
    EXPECT_EQ(q.sampleRate, 22050u);
    EXPECT_EQ(q.frameCount, frames);
    EXPECT_EQ(q.channels, 1u);
    EXPECT_EQ(q.bytesPerSample, 2u);
    EXPECT_EQ(q.bitRate, 64000u);
    ASSERT_EQ(q.anchors.size(), 3u);
    EXPECT_EQ(q.anchors[0], std::make_pair(0u, std::string("start")));
    // Frame 11025 at 22050 per second is 500 ms.
    EXPECT_EQ(q.anchors[1], std::make_pair(500u, std::string("middle")));
    // 29999 * 1000 / 22050 is 1360.49, stored as 1360, and the 40 letters are cut to 32.
    EXPECT_EQ(q.anchors[2], std::make_pair(1360u, std::string(32, 'x')));
    long decodedRate = 0;
    int channels = 0;
    const auto decoded = DecodeMpeg(q.data, decodedRate, channels);
    EXPECT_EQ(decodedRate, 22050);
    EXPECT_EQ(channels, 1);
    // Frames at this rate hold 576 samples, and 30000 is not a multiple of that, so the counts
    // agree only if the info frame lets the decoder trim the padding.
    EXPECT_EQ(decoded.size(), frames);
    EXPECT_GT(Correlation(decoded, samples), 0.95);
}

TEST_F(ExportCodecTest, AnchorTimesFollowTheSourceWhenTheRateChanges) {
    const std::int32_t rate = 44100;
    const std::uint32_t frames = 88200;
    const auto samples = Tone(frames, rate, 300.0);
    const std::string wav = qrbtest::ScratchPath("rate.wav");
    WriteWav(wav, rate, samples, {{44100, "one second"}, {66150, "and a half"}});
    const std::string qrb = qrbtest::ScratchPath("rate.qrb");
    auto* source = new hostkit::SoundFileSource(wav);
    ASSERT_EQ(exportFile(source, qrb), kResOk);  // default "PrefFrameRate" 22050
    source->Release();
    const QrbFile q = ParseQrb(qrbtest::ReadFileBytes(qrb));
    EXPECT_EQ(q.sampleRate, 22050u);
    ASSERT_EQ(q.anchors.size(), 2u);
    // Cue 44100 is one second at the source's rate. Worked out with the output rate of 22050 it
    // would wrongly come to 2000 ms.
    EXPECT_EQ(q.anchors[0], std::make_pair(1000u, std::string("one second")));
    EXPECT_EQ(q.anchors[1], std::make_pair(1500u, std::string("and a half")));
    long decodedRate = 0;
    int channels = 0;
    const auto decoded = DecodeMpeg(q.data, decodedRate, channels);
    EXPECT_EQ(decodedRate, 22050);
    EXPECT_EQ(decoded.size(), q.frameCount);
    // Halving the rate halves the 88200 frames to 44100; the resampler may be off by two.
    EXPECT_NEAR(static_cast<double>(q.frameCount), frames / 2.0, 2.0);
    // Compared with a tone made at the output rate, because in the source samples the same index
    // stands for half the time.
    EXPECT_GT(Correlation(decoded, Tone(q.frameCount, 22050, 300.0)), 0.95);
}

TEST_F(ExportCodecTest, PlainExportStoresBigEndianSamples) {
    const std::int32_t rate = 22050;
    const auto samples = Tone(5000, rate, 1000.0);
    const std::string wav = qrbtest::ScratchPath("plain.wav");
    WriteWav(wav, rate, samples, {});
    const std::string qrb = qrbtest::ScratchPath("plain.qrb");
    auto* source = new hostkit::SoundFileSource(wav);
    // The null GUID as compressor selects plain samples; 16 is the size of a GUID in bytes.
    ASSERT_EQ(exportFile(source, qrb, [](hostkit::Dict& d) { d.Put(kDictTypeGuid, &kNullGuid, 16, "PrefCompressor"); }),
              kResOk);
    source->Release();
    const QrbFile q = ParseQrb(qrbtest::ReadFileBytes(qrb));
    EXPECT_EQ(q.frameCount, 5000u);
    // For plain mono sound the bit rate is simply rate times bits: 352800.
    EXPECT_EQ(q.bitRate, 22050u * 16);
    ASSERT_EQ(q.data.size(), samples.size() * 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // The cast brings back the sign: FF 38 is 65336, which becomes -200. Nothing is lost in a
        // plain export, so each sample must match exactly.
        const auto s = static_cast<std::int16_t>((q.data[2 * i] << 8) | q.data[2 * i + 1]);
        ASSERT_EQ(s, samples[i]) << i;
    }
}

TEST_F(ExportCodecTest, Mp3IsWrappedFrameForFrame) {
    // An MP3 made with LAME, between ID3v2, APE and ID3v1 tags.
    const std::int32_t rate = 44100;
    const std::uint32_t frames = 20000;
    Bytes pcmBytes;
    for (std::int16_t s : Tone(frames, rate, 500.0)) Le16(pcmBytes, static_cast<std::uint16_t>(s));
    auto* pcm = new hostkit::MemoryStream(pcmBytes);
    hostkit::EncodedOutput encoded;
    const hostkit::PcmInput input{pcm, rate, 1, frames};
    ASSERT_EQ(hostkit::EncodeMpeg(input, rate, 128, encoded), kResOk);
    pcm->Release();
    Bytes mpeg(encoded.size);
    // Writing left the file position at the end, so it has to go back before the bytes can be
    // read. The file is the test's to close.
    std::rewind(encoded.file);
    ASSERT_EQ(std::fread(mpeg.data(), 1, mpeg.size(), encoded.file), mpeg.size());
    std::fclose(encoded.file);
    // A ten-byte ID3v2 header whose last byte gives a body of 20 bytes, so the frames start at
    // offset 30.
    Bytes file{'I', 'D', '3', 4, 0, 0, 0, 0, 0, 20};
    file.resize(file.size() + 20, 0);
    file.insert(file.end(), mpeg.begin(), mpeg.end());
    Bytes ape{'A', 'P', 'E', 'T', 'A', 'G', 'E', 'X'};
    Le32(ape, 2000);
    Le32(ape, 32);  // footer alone
    Le32(ape, 0);
    Le32(ape, 0);
    // The magic and four fields make 24 bytes; the zeros fill the eight reserved ones.
    ape.resize(32, 0);
    file.insert(file.end(), ape.begin(), ape.end());
    // An ID3v1 tag is the last 128 bytes of a file, so it has to follow the APE footer.
    Bytes id3v1{'T', 'A', 'G'};
    id3v1.resize(128, ' ');
    file.insert(file.end(), id3v1.begin(), id3v1.end());
    const std::string mp3 = qrbtest::ScratchPath("wrap.mp3");
    qrbtest::WriteFileBytes(mp3, file);

    const std::string qrb = qrbtest::ScratchPath("wrap.qrb");
    auto* source = new hostkit::Mp3Source(mp3);
    ASSERT_EQ(exportFile(source, qrb), kResOk);
    source->Release();
    const QrbFile q = ParseQrb(qrbtest::ReadFileBytes(qrb));
    // Equal to the encoder's output byte for byte, which shows both that the three tags were left
    // out and that no frame was changed.
    EXPECT_EQ(q.data, mpeg);
    EXPECT_EQ(q.sampleRate, 44100u);
    // 20000 is not a multiple of a frame's 1152 samples, so the header must give the length of the
    // sound without the encoder's padding.
    EXPECT_EQ(q.frameCount, frames);
    EXPECT_EQ(q.bitRate, 128000u);
    EXPECT_TRUE(q.anchors.empty());
}

TEST_F(ExportCodecTest, ConversionRefusesWhatItCannotMake) {
    const std::string wav = qrbtest::ScratchPath("refuse.wav");
    // A short but valid file, so that a refusal can only come from the option under test.
    WriteWav(wav, 22050, Tone(100, 22050, 100.0), {});
    const KelGuid other{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    const std::function<void(hostkit::Dict&)> cases[] = {
        [&](hostkit::Dict& d) { d.Put(kDictTypeGuid, &other, 16, "PrefCompressor"); },
        [](hostkit::Dict& d) {
            // Refused here because the compressor is left at its default; the plain export in the
            // next test takes 8 bits.
            const std::int32_t bits = 8;
            d.Put(kDictTypeInt32, &bits, 4, "PrefBitsSample");
        },
        [](hostkit::Dict& d) {
            const std::int32_t rate = 0;
            d.Put(kDictTypeInt32, &rate, 4, "PrefFrameRate");
        },
    };
    for (const auto& options : cases) {
        auto* source = new hostkit::SoundFileSource(wav);
        // Only the refusal is checked, not which code it carries. Each case gets a source of its
        // own, so none depends on how far the one before got.
        EXPECT_NE(exportFile(source, qrbtest::ScratchPath("refuse.qrb"), options), kResOk);
        source->Release();
    }
}

// Plain exports in the forms the conversion makes besides 16 bits at the
// source's rate: 8-bit unsigned samples, each the high byte of the sample
// moved up by half the range, and samples resampled to another rate, whose
// clicks stay where they were in time.
TEST_F(ExportCodecTest, PlainExportsAtEightBitsAndAtAnotherRate) {
    const std::int32_t rate = 22050;
    constexpr std::uint32_t kFrames = 22050;
    constexpr std::uint32_t kClickEvery = 2205;  // every 100 ms
    // Noise at a low level with a click every 100 ms.
    std::vector<std::int16_t> samples(kFrames);
    std::uint32_t seed = 12345;
    for (std::uint32_t i = 0; i < kFrames; ++i) {
        seed = seed * 1103515245u + 12345u;
        // Nine bits less 256 give -256 to 255, far below the clicks at 30000.
        samples[i] = static_cast<std::int16_t>(static_cast<std::int32_t>((seed >> 16) & 0x1FF) - 256);
        if (i % kClickEvery == kClickEvery / 2) samples[i] = 30000;
    }
    const std::string wav = qrbtest::ScratchPath("plain_forms.wav");
    WriteWav(wav, rate, samples, {});
    // Builds the option callback for one form. The inner lambda copies both values because it is
    // called after this one has returned.
    const auto plain = [](std::int32_t bits, std::int32_t outRate) {
        return [bits, outRate](hostkit::Dict& d) {
            d.Put(kDictTypeGuid, &kNullGuid, 16, "PrefCompressor");
            d.Put(kDictTypeInt32, &bits, 4, "PrefBitsSample");
            d.Put(kDictTypeInt32, &outRate, 4, "PrefFrameRate");
        };
    };

    const std::string eight = qrbtest::ScratchPath("plain8.qrb");
    auto* source = new hostkit::SoundFileSource(wav);
    ASSERT_EQ(exportFile(source, eight, plain(8, rate)), kResOk);
    source->Release();
    const QrbFile q8 = ParseQrb(qrbtest::ReadFileBytes(eight));
    EXPECT_EQ(q8.bytesPerSample, 1u);
    EXPECT_EQ(q8.sampleRate, static_cast<std::uint32_t>(rate));
    ASSERT_EQ(q8.data.size(), samples.size());
    // 30000 gives 62768 >> 8 = 245, silence gives 128, and -256 gives 127.
    for (std::size_t i = 0; i < samples.size(); ++i)
        ASSERT_EQ(q8.data[i], static_cast<std::uint8_t>((samples[i] + 32768) >> 8)) << i;

    const std::int32_t half = rate / 2;
    const std::string resampled = qrbtest::ScratchPath("plain_half.qrb");
    source = new hostkit::SoundFileSource(wav);
    ASSERT_EQ(exportFile(source, resampled, plain(16, half)), kResOk);
    source->Release();
    const QrbFile qh = ParseQrb(qrbtest::ReadFileBytes(resampled));
    EXPECT_EQ(qh.sampleRate, static_cast<std::uint32_t>(half));
    EXPECT_EQ(qh.frameCount, kFrames / 2);
    // 11025 samples of two bytes, which happens to be the same number as kFrames.
    ASSERT_EQ(qh.data.size(), kFrames);
    std::vector<std::int16_t> out(kFrames / 2);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<std::int16_t>((qh.data[2 * i] << 8) | qh.data[2 * i + 1]);
    // Each click is the loudest sample near half its position.
    for (std::uint32_t click = kClickEvery / 2; click < kFrames; click += kClickEvery) {
        // For the first click, at 1102, the search covers 531 to 570 around 551. The clicks lie
        // far enough from both ends for the window to stay inside the output.
        const std::size_t from = click / 2 - 20, to = click / 2 + 20;
        const auto loudest = std::max_element(out.begin() + static_cast<std::ptrdiff_t>(from),
                                              out.begin() + static_cast<std::ptrdiff_t>(to));
        // A click at an odd position falls between two output samples, as 3307 does at 1653.5,
        // hence the tolerance of one.
        EXPECT_NEAR(static_cast<double>(loudest - out.begin()), click / 2.0, 1.0) << "click at " << click;
        // Resampling spreads a click of one sample over its neighbours and lowers its peak, so the
        // bound is well under 30000 yet far above the noise.
        EXPECT_GT(*loudest, 8000) << "click at " << click;
    }
}

}  // namespace
