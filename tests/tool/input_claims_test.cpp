// Inputs that are not what they claim, and the lines that say so: wrap of
// data that holds no MPEG audio (an MP4, a program, text, random bytes), an
// MP3, a WAV or an MP4 where a QRB file is read, a sound file libsndfile cannot read, an
// unknown command, and a table of descriptors used up.
#include <filesystem>
#include <random>

#include "tool_fixture.h"

namespace qrbtooltest {
namespace {

namespace fs = std::filesystem;

using InputClaims = ToolTest;

constexpr std::size_t kRandomBytes = 200000;
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// An MP4 file's first box, as every MP4 and M4A file starts, then noise.
std::vector<std::uint8_t> Mp4Like() {
    std::vector<std::uint8_t> bytes = {0, 0, 0, 0x20, 'f', 't', 'y', 'p', 'M', '4', 'A', ' ', 0, 0, 0, 0};
    std::mt19937 random(4);
    while (bytes.size() < kRandomBytes) bytes.push_back(static_cast<std::uint8_t>(random()));
    return bytes;
}

TEST_F(InputClaims, WrapRefusesDataWithoutMpegAudioAndSaysWhatItIs) {
    std::vector<std::uint8_t> noise;
    std::mt19937 random(7);
    while (noise.size() < kRandomBytes) noise.push_back(static_cast<std::uint8_t>(random()));
    std::vector<std::uint8_t> text;
    for (int i = 0; i < 2000; ++i)
        for (char c : std::string("a line of text in a file that is no sound\n")) text.push_back(static_cast<std::uint8_t>(c));
    WriteFileBytes(path("song.m4a"), Mp4Like());
    WriteFileBytes(path("noise.bin"), noise);
    WriteFileBytes(path("notes.txt"), text);
    const struct {
        std::string input;
        const char* said;
    } cases[] = {
        {path("song.m4a"), "(it starts like an MP4 file)"},
        {"/bin/sh", "(it starts like an ELF program)"},
        {path("notes.txt"), "(it starts like text)"},
        {path("noise.bin"), "qrb wrap takes an MP3 file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const std::vector<std::string> before = FilesIn(dir_);
        const RunResult r = Qrb({"wrap", c.input, "-o", path("out.qrb")});
        ExpectOneFailureLine(r, c.input);
        EXPECT_NE(r.err.find("MPEG audio frames"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_EQ(FilesIn(dir_), before);
    }
    const RunResult r = Qrb({"wrap", path("song.m4a"), "-o", path("out.qrb")});
    EXPECT_EQ(r.err, "qrb: " + path("song.m4a") + ": no MPEG audio frames in it (it starts like an MP4 file)\n");
}

TEST_F(InputClaims, AnotherKindOfFileWhereAQrbFileIsReadSaysWhatItIs) {
    const std::string mp3 = path("song.mp3");
    fs::copy_file(vector("l3-si_huff.bit"), mp3, fs::copy_options::overwrite_existing);
    const std::string wav = makeSound("song.wav", {});
    WriteFileBytes(path("song.m4a"), Mp4Like());
    const struct {
        std::string input;
        std::string said;
    } cases[] = {
        {mp3, "this is an MP3 file, not a QRB file; qrb wrap " + mp3 + " -o NAME.qrb makes a QRB file of it"},
        // Read as a header, its bytes would claim a table of millions of anchors.
        {wav, "this is a WAV file (qrb encode takes it), not a QRB file"},
        {path("song.m4a"), "this is an MP4 file, not a QRB file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        for (const std::vector<std::string>& args : {std::vector<std::string>{"info", c.input},
                                                     {"anchors", c.input},
                                                     {"decode", c.input, "-o", path("x.wav")}}) {
            SCOPED_TRACE(args[0]);
            const RunResult r = Qrb(args);
            ExpectOneFailureLine(r, c.input);
            EXPECT_EQ(r.err, "qrb: " + c.input + ": " + c.said + "\n");
        }
        const RunResult r = Qrb({"verify", c.input});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, c.input + ": " + c.said + "\n");
    }
}

TEST_F(InputClaims, ASoundFileLibsndfileCannotReadIsSaidInItsWords) {
    // 32-bit samples, which libsndfile's FLAC decoder does not take.
    std::vector<std::uint8_t> raw;
    for (int i = 0; i < 8000; ++i)
        for (int b = 0; b < 4; ++b) raw.push_back(static_cast<std::uint8_t>((i * 2654435761u) >> (8 * b)));
    WriteFileBytes(path("raw.bin"), raw);
    const RunResult made = qrbtooltest::Run(QRB_FLAC, {"-s", "-f", "--force-raw-format", "--endian=little", "--sign=signed",
                                          "--channels=1", "--bps=32", "--sample-rate=8000", path("raw.bin"), "-o",
                                          path("song.flac")});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    WriteFileBytes(path("empty.wav"), {});
    const struct {
        std::string input;
        const char* said;
    } cases[] = {
        {path("song.flac"), "(32-bit FLAC)"},
        {path("empty.wav"), "not a sound file qrb can read: "},
        {"/etc/passwd", "not a sound file qrb can read: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const RunResult r = Qrb({"encode", c.input, "-o", path("out.qrb")});
        ExpectOneFailureLine(r, c.input);
        EXPECT_NE(r.err.find("not a sound file qrb can read: "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("kRes"), std::string::npos) << r.err;
        EXPECT_FALSE(Exists(path("out.qrb")));
    }
}

TEST_F(InputClaims, AnUnknownCommandIsNamedWithTheCommandsThereAre) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"frob"}, {"--module", path("none.so"), "frob", "x.qrb"}}) {
        const RunResult r = Qrb(args);
        EXPECT_EQ(r.exitCode, 2);
        const std::vector<std::string> lines = Lines(r.err);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], "qrb: unknown command frob; the commands are info, encode, wrap, decode, extract, verify, "
                            "anchors, repair, plot, module")
            << r.err;
    }
}

// With few descriptors to spare, a command either works or says that the
// descriptors ran out; it never blames the file. (In a build with the
// sanitizers, their own check of an object's type opens a pipe, which fails
// there too and reports itself: those limits say nothing of qrb.)
TEST_F(InputClaims, UsedUpDescriptorsAreSaidAsSuch) {
    const std::string qrb = wrapped("l3-si_huff.bit");
    bool sawExhaustion = false;
    int sanitizerOwn = 0;
    for (int limit = 4; limit <= 12; ++limit) {
        SCOPED_TRACE("descriptors: " + std::to_string(limit));
        const RunResult r =
            qrbtooltest::Run("/usr/bin/prlimit", {"--nofile=" + std::to_string(limit), ProgramUnderTest(), "info", qrb});
        if (r.exitCode == 0) continue;
        if (kSanitized && (r.err.find("runtime error:") != std::string::npos || r.err.find("libasan") != std::string::npos)) {
            ++sanitizerOwn;
            continue;
        }
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_EQ(r.err.find("kResHostIo"), std::string::npos) << r.err;
        if (r.err.find("too many open files") != std::string::npos) {
            sawExhaustion = true;
            continue;
        }
        // Too few to load the module at all: the system's own words for that.
        EXPECT_NE(r.err.find("cannot load the module"), std::string::npos) << r.err;
    }
    EXPECT_TRUE(sawExhaustion || sanitizerOwn > 0);
}

}  // namespace
}  // namespace qrbtooltest
