// The sound comes back on the source's timeline, sample for sample, on every
// path that decodes QRB data: decode (whole and from a start), its cue
// points, and plot; compared with mpg123 -w on the same frames and with the
// source itself, on noise bursts that show any shift.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

#include "tool_fixture.h"

namespace qrbtooltest {

namespace {

// The lag (in sample frames, within ±maxLag) at which b, shifted, best
// matches a on the first channel.
long BestLag(const WavFile& a, const WavFile& b, long maxLag) {
    // Both indices stay below the shorter sound's length, so frames past it take no part and
    // sounds of different lengths can be compared.
    const long n = static_cast<long>(std::min(a.frames(), b.frames()));
    // Both starting values matter. If no sum exceeds -1, the result is maxLag + 1, outside the
    // searched range. Silent or empty sounds sum to 0 at the first lag tried and return -maxLag,
    // so a test expecting 0 fails on them too.
    double best = -1;
    long bestLag = maxLag + 1;
    for (long lag = -maxLag; lag <= maxLag; ++lag) {
        double sum = 0;
        // Starting at -lag keeps i + lag from going below zero: at lag -5 the sum begins with a's
        // frame 5 against b's frame 0. A positive result therefore means that b comes late. Each
        // index is scaled by its own sound's channel count, so a six-channel source can be set
        // against its stereo mix.
        for (long i = std::max(0L, -lag); i < n && i + lag < n; ++i)
            sum += static_cast<double>(a.samples[static_cast<std::size_t>(i) * a.channels]) *
                   b.samples[static_cast<std::size_t>(i + lag) * b.channels];
        // The comparison is strict, so among equal sums the lowest lag wins.
        if (sum > best) {
            best = sum;
            bestLag = lag;
        }
    }
    return bestLag;
}

// "%.9f" seconds: the start the decode rounds back to exactly this frame.
std::string StartAt(std::uint64_t frame, std::uint32_t rate) {
    // Nine decimals are off by at most half a nanosecond, which is 0.000024 of a frame at 48000
    // Hz, far too little to round to a neighbour. Frame 1 at 24000 Hz becomes 0.000041667, and
    // multiplied back gives 1.000008.
    char text[64];
    std::snprintf(text, sizeof(text), "%.9f", static_cast<double>(frame) / rate);
    return text;
}

// The helpers run the tools on files under path(name) and read the results back. Reusing a name
// overwrites the earlier file, so the tests give decodes, references and sources different
// suffixes such as "_dec" and "_ref".
class ExactPlayback : public ToolTest {
protected:
    std::string bursts(const std::string& name, std::uint32_t rate, int channels, double seconds,
                       const std::vector<std::uint32_t>& cues = {}) {
        // std::to_string writes six decimals, so the length is passed in whole microseconds: 1.0 /
        // 22050 arrives as 0.000045, about 0.99 of a frame.
        std::vector<std::string> args{"--rate", std::to_string(rate), "--channels", std::to_string(channels),
                                      "--seconds", std::to_string(seconds), "--bursts", "1"};
        // Each cue is passed as its sample frame, a colon and a label, so 882 becomes "882:at
        // 882".
        for (std::uint32_t c : cues) args.insert(args.end(), {"--cue", std::to_string(c) + ":at " + std::to_string(c)});
        return makeSound(name, args);
    }
    // The extra options go after the output name. A failed run is recorded with EXPECT because the
    // ASSERT macros cannot be used in a function that returns a value, so the read below still
    // takes place.
    WavFile decoded(const std::string& qrb, const std::string& name, const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args{"decode", qrb, "-o", path(name)};
        args.insert(args.end(), extra.begin(), extra.end());
        const RunResult r = Qrb(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return ReadWav(path(name));
    }
    // mpg123 -w on the QRB file's frames.
    WavFile mpg123Of(const std::string& qrb, const std::string& name) {
        // The frames are first taken out of the container, since mpg123 is to see the bare MPEG
        // stream. Both name.mp3 and name.wav are written, so the name must not be that of the
        // source.
        const RunResult x = Qrb({"extract", qrb, "-o", path(name + ".mp3")});
        EXPECT_EQ(x.exitCode, 0) << x.err;
        return mpg123File(path(name + ".mp3"), name);
    }
    WavFile mpg123File(const std::string& mp3, const std::string& name) {
        // The namespace is spelled out because ::testing::Test has a private member called Run,
        // which an unqualified call from a fixture or a test body would find first.
        const RunResult r = qrbtooltest::Run(QRB_MPG123, {"-q", "-w", path(name + ".wav"), mp3});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return ReadWav(path(name + ".wav"));
    }
    std::uint64_t frameCount(const std::string& qrb) { return infoJson(qrb)["frameCount"].get<std::uint64_t>(); }
};

// The rate serves both the generated source and the encode, so no resampling comes between them.
// The bit rate is the one asked for and also the one expected back from info.
struct EncodeCase {
    std::uint32_t rate;
    int kbps;
    int channels;
};

// Each MPEG version, mono and stereo, the lowest bit rates among them.
static const EncodeCase kEncodeCases[] = {
    {44100, 32, 1}, {44100, 128, 2}, {48000, 32, 2}, {32000, 320, 1}, {22050, 8, 2},
    {24000, 8, 1},  {16000, 64, 2},  {11025, 8, 1},  {8000, 8, 2},    {12000, 64, 1},
};

// Lossy coding changes the samples, so the source can only vouch for length, channels and
// position. Sample-for-sample equality is checked against mpg123's decode of the same frames.
TEST_F(ExactPlayback, EncodedSoundsDecodeToTheSourceAsMpg123DoesAtEveryVersionAndLowBitRates) {
    for (const EncodeCase& c : kEncodeCases) {
        const std::string tag = std::to_string(c.rate) + "_" + std::to_string(c.kbps) + "_" + std::to_string(c.channels);
        SCOPED_TRACE(tag);
        const std::string wav = bursts(tag + ".wav", c.rate, c.channels, 0.6);
        const std::string qrb = path(tag + ".qrb");
        const RunResult e = Qrb({"encode", wav, "-o", qrb, "--rate", std::to_string(c.rate), "--bitrate",
                                 std::to_string(c.kbps)});
        ASSERT_EQ(e.exitCode, 0) << e.err;
        const WavFile source = ReadWav(wav);
        const WavFile ours = decoded(qrb, tag + "_dec.wav");
        const WavFile theirs = mpg123Of(qrb, tag + "_ref");
        // The source rarely fills whole MPEG frames: 0.6 s at 44100 Hz is 26460 sample frames, or
        // 22.97 frames of 1152. Equal counts show that the coding delay and the padding are not
        // part of the sound.
        EXPECT_EQ(frameCount(qrb), source.frames());
        EXPECT_EQ(ours.frames(), source.frames());
        EXPECT_EQ(ours.channels, source.channels);
        EXPECT_EQ(FirstDifference(ours.samples, theirs.samples), -1) << "against mpg123 -w";
        // The search spans a twentieth of a second either way: 2205 frames at 44100 Hz, 400 at
        // 8000 Hz.
        EXPECT_EQ(BestLag(source, ours, static_cast<long>(c.rate / 20)), 0);
        const RunResult v = Qrb({"verify", qrb});
        EXPECT_EQ(v.exitCode, 0) << v.out;
        // The first frame is the info frame, at a bit rate of its own where the sound's frames are too small.
        const nlohmann::json mpeg = infoJson(qrb)["mpeg"];
        ASSERT_TRUE(mpeg["infoFrame"].is_object()) << mpeg.dump();
        // The total in "frames" includes the info frame, while the info frame records just those
        // after it, hence one less.
        EXPECT_EQ(mpeg["infoFrame"]["recordedFrames"], mpeg["frames"].get<std::uint64_t>() - 1);
        // Minimum and maximum must both equal the requested rate, so an info frame with a
        // different bit rate must not widen the range.
        EXPECT_EQ(mpeg["minBitRateKbps"], c.kbps);
        EXPECT_EQ(mpeg["maxBitRateKbps"], c.kbps);
    }
}

TEST_F(ExactPlayback, VerifyJudgesTheInfoFrameByTheFramesThatFollowIt) {
    const std::string wav = bursts("v.wav", 8000, 1, 0.5);
    ASSERT_EQ(Qrb({"encode", wav, "-o", path("v.qrb"), "--rate", "8000", "--bitrate", "8"}).exitCode, 0);
    std::vector<std::uint8_t> bytes = ReadFileBytes(path("v.qrb"));
    const std::string text(bytes.begin(), bytes.end());
    // The first match is taken as the tag, so these four letters must not occur earlier in the
    // file.
    const std::size_t tag = text.find("Info");
    ASSERT_NE(tag, std::string::npos);
    // One frame more than follow it.
    std::uint8_t* frames = bytes.data() + tag + 8;
    // The count is big-endian and lies behind the four letters and four bytes of flags. Stored
    // bytes 00 00 00 07 are read as 7 and recorded becomes 8; the loop below writes it back in the
    // same byte order.
    const std::uint32_t recorded = (frames[0] << 24 | frames[1] << 16 | frames[2] << 8 | frames[3]) + 1;
    for (int i = 0; i < 4; ++i) frames[i] = static_cast<std::uint8_t>(recorded >> (24 - 8 * i));
    WriteFileBytes(path("v2.qrb"), bytes);
    const RunResult v = Qrb({"verify", path("v2.qrb")});
    EXPECT_EQ(v.exitCode, 1);
    // recorded already holds the raised count, so recorded - 1 is the number the encoder wrote and
    // the number of frames really there.
    EXPECT_NE(v.out.find("the info frame records " + std::to_string(recorded) + " frames but " +
                         std::to_string(recorded - 1) + " follow it"),
              std::string::npos)
        << v.out;
}

TEST_F(ExactPlayback, AnEmptySourceIsAnEmptySound) {
    const std::string wav = bursts("one.wav", 22050, 1, 1.0 / 22050);
    // A WAV of no samples: the generator's header with its one frame cut off.
    std::vector<std::uint8_t> bytes = ReadFileBytes(wav);
    // The 44 bytes are the RIFF header (12), the format chunk (24) and the head of the data chunk
    // (8). This holds as long as the generator puts no other chunk before the data.
    const std::vector<std::uint8_t> header(bytes.begin(), bytes.begin() + 44);
    std::vector<std::uint8_t> empty = header;
    // WAV sizes are little-endian, so the lowest byte goes first.
    const auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) empty[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    // The RIFF size at offset 4 leaves out the first eight bytes of the file, 44 - 8 = 36. The
    // data size at offset 40 becomes 0. Both must match the shortened file.
    put32(4, 36);
    put32(40, 0);
    WriteFileBytes(path("empty.wav"), empty);
    // The first rate is the source's own; the second makes the encode resample, which must not
    // produce samples out of nothing.
    for (const char* rate : {"22050", "44100"}) {
        const std::string qrb = path(std::string("empty") + rate + ".qrb");
        ASSERT_EQ(Qrb({"encode", path("empty.wav"), "-o", qrb, "--rate", rate}).exitCode, 0) << rate;
        EXPECT_EQ(frameCount(qrb), 0u) << rate;
        EXPECT_EQ(decoded(qrb, std::string("empty") + rate + ".wav").frames(), 0u) << rate;
    }
}

TEST_F(ExactPlayback, ABitRateOrRateTheConversionDoesNotEncodeIsAUsageErrorNamingTheAllowedOnes) {
    const std::string wav = bursts("b.wav", 8000, 1, 0.2);
    struct Case {
        std::vector<std::string> options;
        std::string names;
    };
    // The third case gives no rate, and the list it expects runs to 160 although the source is at
    // 8000 Hz, whose list in the first case ends at 64. So it also pins down that the default
    // output rate is not simply the source's.
    const Case cases[] = {
        {{"--rate", "8000", "--bitrate", "320"}, "8, 16, 24, 32, 40, 48, 56, 64 kbit/s"},
        {{"--rate", "44100", "--bitrate", "8"}, "32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320"},
        {{"--bitrate", "192"}, "8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160"},
        {{"--rate", "30000"}, "8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"encode", wav, "-o", path("b.qrb")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const RunResult r = Qrb(args);
        // Exit code 2 marks a usage error, as distinct from the 1 that verify returns for a bad
        // file.
        EXPECT_EQ(r.exitCode, 2) << c.names;
        EXPECT_NE(r.err.find(c.names), std::string::npos) << r.err;
        EXPECT_FALSE(Exists(path("b.qrb")));
    }
}

TEST_F(ExactPlayback, MoreThanTwoChannelsAreRefusedInOneLineOrMixedToStereo) {
    const std::string wav = bursts("six.wav", 22050, 6, 0.3);
    // The second half of this test writes the same file, which would make the check that a refusal
    // leaves no output fail on the next run. Removing a file that does not exist is no error.
    std::filesystem::remove(path("six.qrb"));  // from an earlier run of the test
    const RunResult refused = Qrb({"encode", wav, "-o", path("six.qrb")});
    ExpectOneFailureLine(refused, wav);
    EXPECT_NE(refused.err.find("6 channels"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("--mix"), std::string::npos) << refused.err;
    EXPECT_FALSE(Exists(path("six.qrb")));
    // Keeping the source's rate lets the frame counts and the lag be compared directly.
    const RunResult mixed = Qrb({"encode", wav, "-o", path("six.qrb"), "--mix", "--rate", "22050"});
    ASSERT_EQ(mixed.exitCode, 0) << mixed.err;
    EXPECT_EQ(infoJson(path("six.qrb"))["channels"], 2);
    const WavFile source = ReadWav(wav);
    const WavFile ours = decoded(path("six.qrb"), "six_dec.wav");
    EXPECT_EQ(ours.frames(), source.frames());
    EXPECT_EQ(ours.channels, 2);
    EXPECT_EQ(BestLag(source, ours, 1000), 0);
}

struct LameCase {
    std::vector<std::string> options;
    const char* what;
};

// With LAME's info frame (constant and variable bit rate) and without (-t,
// and a frame too small for the tag).
static const LameCase kLameCases[] = {
    {{"-b", "128"}, "info frame, 128 kbit/s"},
    {{"-b", "128", "-t"}, "no info frame"},
    {{"-V", "6"}, "info frame, variable bit rate"},
    {{"-b", "24", "--resample", "16", "-t"}, "no info frame, 16000 Hz"},
    {{"-b", "8", "--resample", "8"}, "MPEG-2.5, 8 kbit/s"},
};

// The reference is decoded from LAME's own file, not from frames extracted again, so a change made
// by wrap would show. Nothing is compared with the WAV source: LAME may resample, and without an
// info frame its delay and padding remain in the sound.
TEST_F(ExactPlayback, WrappedLameFilesDecodeAsMpg123DecodesThem) {
    const std::string wav = bursts("lame.wav", 44100, 2, 0.6);
    int n = 0;
    for (const LameCase& c : kLameCases) {
        SCOPED_TRACE(c.what);
        const std::string mp3 = path("lame" + std::to_string(n) + ".mp3");
        const std::string qrb = path("lame" + std::to_string(n) + ".qrb");
        std::vector<std::string> args{"--quiet"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {wav, mp3});
        const RunResult l = qrbtooltest::Run(QRB_LAME, args);
        ASSERT_EQ(l.exitCode, 0) << l.err;
        ASSERT_EQ(Qrb({"wrap", mp3, "-o", qrb}).exitCode, 0);
        const WavFile theirs = mpg123File(mp3, "lame" + std::to_string(n) + "_ref");
        const WavFile ours = decoded(qrb, "lame" + std::to_string(n) + "_dec.wav");
        EXPECT_EQ(ours.frames(), theirs.frames());
        EXPECT_EQ(frameCount(qrb), theirs.frames());
        EXPECT_EQ(FirstDifference(ours.samples, theirs.samples), -1);
        ++n;
    }
}

// A start at a frame boundary, inside a frame, just after the start, near and
// at the last sample frame.
std::vector<std::uint64_t> Starts(std::uint64_t frames, std::uint32_t samplesPerFrame) {
    const std::uint64_t spf = samplesPerFrame;
    // The arithmetic is unsigned: with 100 frames, frames - 300 wraps to a huge number, and the
    // filter below drops it like any other candidate past the end. For 1152 samples per frame the
    // first two are 8064 and 10701.
    const std::vector<std::uint64_t> candidates{spf * 7, spf * 9 + 333, 1, frames / 2 + 77, frames - 300, frames - 1};
    std::vector<std::uint64_t> starts;
    for (std::uint64_t s : candidates)
        if (s < frames) starts.push_back(s);
    return starts;
}

// Every start gives exactly the full decode from there, every sample, and
// the cue points after the start, moved by it.
void ExpectStartsMatch(ExactPlayback& t, const std::string& qrb, const WavFile& full, std::uint32_t samplesPerFrame,
                       const std::string& name, const std::function<WavFile(const std::string&, const std::vector<std::string>&)>& decode) {
    // The decode comes in as a function because the fixture's decoded is protected and out of
    // reach for a free function; the caller's lambda binds the file to it.
    for (std::uint64_t start : Starts(full.frames(), samplesPerFrame)) {
        SCOPED_TRACE(name + " from " + std::to_string(start));
        const WavFile rest = decode(name + "_" + std::to_string(start) + ".wav", {"--start", StartAt(start, full.rate)});
        // Samples are interleaved, so a start is scaled by the channel count: frame 333 of a
        // stereo sound begins at sample 666.
        const std::vector<std::int16_t> expected(full.samples.begin() + static_cast<long>(start * full.channels),
                                                 full.samples.end());
        EXPECT_EQ(rest.frames(), full.frames() - start);
        EXPECT_EQ(FirstDifference(rest.samples, expected), -1);
        std::vector<std::uint32_t> moved;
        // The cues come from the full decode, not from the source, since 44100 / 8 = 5512 is not
        // on a whole millisecond. From start 4032, cues at 3000, 12000 and 18000 become 7968 and
        // 13968; one exactly on the start would become 0.
        for (std::uint32_t cue : full.cuePositions)
            if (cue >= start) moved.push_back(static_cast<std::uint32_t>(cue - start));
        EXPECT_EQ(rest.cuePositions, moved);
    }
    (void)t;
    (void)qrb;
}

TEST_F(ExactPlayback, ADecodeFromAStartIsTheFullDecodeFromThere) {
    struct Source {
        std::string name;
        std::string qrb;
        std::uint32_t samplesPerFrame;
    };
    std::vector<Source> sources;
    // Encoded: the bit reservoir of 8 kbit/s at 24000 Hz reaches back many frames.
    for (const EncodeCase& c : {EncodeCase{24000, 8, 2}, EncodeCase{44100, 32, 1}, EncodeCase{8000, 16, 1}}) {
        const std::string tag = "enc" + std::to_string(c.rate) + "_" + std::to_string(c.kbps);
        const std::string wav = bursts(tag + ".wav", c.rate, c.channels, 0.8, {c.rate / 8, c.rate / 2, c.rate * 3 / 4});
        ASSERT_EQ(Qrb({"encode", wav, "-o", path(tag + ".qrb"), "--rate", std::to_string(c.rate), "--bitrate",
                       std::to_string(c.kbps)})
                      .exitCode,
                  0);
        // At 32000 Hz and above the stream is MPEG-1 with 1152 samples per Layer III frame; the
        // lower rates have 576.
        sources.push_back({tag, path(tag + ".qrb"), c.rate >= 32000 ? 1152u : 576u});
    }
    // The Layer III conformance streams (and one of each other layer).
    for (const char* v : {"l3-compl.bit", "l3-he_48khz.bit", "l3-si_block.bit", "M2L3_bitrate_22_all.bit",
                          "M2L3_compl24.bit", "l3-nonstandard-sin1k0db_lame_vbrtag.bit", "l2-test32.bit", "l1-fl7.bit"}) {
        const std::string name(v);
        // The frame length is told from the file name, so a stream with another prefix may need a
        // new case here. A wrong value would not fail the test, but the start meant for a frame
        // boundary would miss it.
        const std::uint32_t spf = name.rfind("M2L3", 0) == 0 ? 576u : name.rfind("l1", 0) == 0 ? 384u : 1152u;
        sources.push_back({name, wrapped(name), spf});
    }
    for (const Source& s : sources) {
        const WavFile full = decoded(s.qrb, s.name + "_full.wav");
        // More than 2000 frames guarantees that the starts near the middle and the end are real
        // positions in the sound.
        ASSERT_GT(full.frames(), 2000u) << s.name;
        ExpectStartsMatch(*this, s.qrb, full, s.samplesPerFrame, s.name,
                          [&](const std::string& out, const std::vector<std::string>& extra) {
                              return decoded(s.qrb, out, extra);
                          });
    }
}

TEST_F(ExactPlayback, CuePointsOfTheDecodeAreTheSourcesAndMarkItsOnsets) {
    // Anchors are kept in whole milliseconds: onsets on them.
    const std::vector<std::uint32_t> onsets{882, 4410, 19845};
    // At 44.1 frames per millisecond these onsets are 20, 100 and 450 ms. An onset at 1000 would
    // be 22.68 ms and could not come back exactly.
    const std::string wav = bursts("cues.wav", 44100, 1, 0.6, onsets);
    ASSERT_EQ(Qrb({"encode", wav, "-o", path("cues.qrb"), "--rate", "44100"}).exitCode, 0);
    const WavFile source = ReadWav(wav);
    const WavFile ours = decoded(path("cues.qrb"), "cues_dec.wav");
    EXPECT_EQ(ours.cuePositions, source.cuePositions);
    // Checking against the list as well keeps two equally empty cue lists from passing.
    EXPECT_EQ(ours.cuePositions, onsets);
    EXPECT_EQ(BestLag(source, ours, 2000), 0);
}

// The lane of a mono plot as the renderer lays it out: its middle row and
// the pixels full scale reaches on either side.
constexpr double kLaneMiddle = 4.0 + 18.0 + 60.0;
// This is 54 pixels, so a wave from lowest to highest sample value covers 108 rows.
constexpr double kLaneHalf = 120.0 * 0.9 / 2;
constexpr double kFullScale = 32768.0;

// Per column of the PNG: the rows painted in the wave's blue (fully, as the
// renderer paints the wave), and the columns of the red anchor markers.
std::vector<int> WaveHeights(const std::string& png, std::vector<int>& redColumns) {
    // Columns are appended to redColumns without clearing it, so the caller must pass an empty
    // vector.
    cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
    EXPECT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
    const int width = cairo_image_surface_get_width(s);
    const int height = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    std::vector<int> heights(static_cast<std::size_t>(width), 0);
    const int redRow = 60;  // inside the lane
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            // Cairo stores a pixel as a 32-bit number in the machine's byte order with red in bits
            // 16 to 23. Copying it whole keeps the shifts below right on either byte order. Rows
            // are stride bytes apart, which may be more than width * 4.
            std::uint32_t pixel = 0;
            std::memcpy(&pixel, data + y * stride + x * 4, 4);
            const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
            if (r < 80 && g > 60 && g < 120 && b > 140 && b < 190) ++heights[static_cast<std::size_t>(x)];
            // Looking at one row gives each marker column once, and in ascending order because x
            // is the outer loop. The mask ignores the top byte.
            if (y == redRow && (pixel & 0xFFFFFF) == 0xFF0000) redColumns.push_back(x);
        }
    }
    cairo_surface_destroy(s);
    return heights;
}

TEST_F(ExactPlayback, PlotDrawsEachOnsetAtItsAnchor) {
    // Four sample frames a column: a sound one column late or early shows
    // at every edge of every burst.
    const std::vector<std::uint32_t> onsets{1000, 3000, 6000};
    const std::string wav = bursts("plot.wav", 8000, 1, 1.0, onsets);
    ASSERT_EQ(Qrb({"encode", wav, "-o", path("plot.qrb"), "--rate", "8000", "--bitrate", "64"}).exitCode, 0);
    const int width = 2000;
    ASSERT_EQ(Qrb({"plot", path("plot.qrb"), "-o", path("plot.png"), "--width", std::to_string(width)}).exitCode, 0);
    std::vector<int> red;
    const std::vector<int> heights = WaveHeights(path("plot.png"), red);
    std::vector<int> marks;
    // The sound has 8000 frames, so the onsets fall in columns 250, 750 and 1500.
    for (std::uint32_t onset : onsets) marks.push_back(static_cast<int>(onset * static_cast<std::uint64_t>(width) / 8000));
    EXPECT_EQ(red, marks);

    // The waveform is the decoded sound's, whose onsets are the source's.
    const WavFile sound = decoded(path("plot.qrb"), "plot_dec.wav");
    const WavFile source = ReadWav(wav);
    // These two must stop the test: the columns below are worked out from this decode, which says
    // something about the source's onsets only if both share one timeline.
    ASSERT_EQ(sound.frames(), source.frames());
    ASSERT_EQ(BestLag(source, sound, 400), 0);
    int wrong = 0;
    const std::uint64_t frames = sound.frames();
    for (int x = 0; x < width; ++x) {
        // The red marker is painted over the wave, so a count of blue rows means nothing in these
        // columns.
        if (std::find(marks.begin(), marks.end(), x) != marks.end()) continue;
        int low = 0, high = 0;
        bool seen = false;
        // Column x covers the frames from x * frames / width up to the start of the next column,
        // so column 250 covers 1000 to 1003.
        for (std::uint64_t f = x * frames / width; f < (x + 1) * frames / width; ++f) {
            const int s = sound.samples[f];
            // The first sample sets both ends. Starting from 0 instead would stretch a column of
            // samples between 500 and 900 down to the zero line.
            low = seen ? std::min(low, s) : s;
            high = seen ? std::max(high, s) : s;
            seen = true;
        }
        // A column between -8192 and 8192 is expected to be 16384 / 32768 * 54 = 27 rows high.
        // Silence still counts as one row.
        const double expected = std::max(1.0, (high - low) / kFullScale * kLaneHalf);
        if (std::abs(heights[static_cast<std::size_t>(x)] - expected) > 2.0) {
            ++wrong;
            ADD_FAILURE() << "column " << x << ": " << heights[static_cast<std::size_t>(x)] << " rows, the sound there "
                          << expected;
            // A shifted plot would be wrong in a great many columns; six reports are enough to
            // show it.
            if (wrong > 5) break;
        }
    }
    (void)kLaneMiddle;
}

}  // namespace

}  // namespace qrbtooltest
