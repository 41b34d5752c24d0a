// Each qrb command on real files, as a user runs it.
#include <cairo.h>

#include <cstring>

#include "tool_fixture.h"

namespace qrbtooltest {
namespace {

using nlohmann::json;

TEST(ToolHelp, ProgramAndEveryCommandHaveHelpAndTheProgramAVersion) {
    const RunResult top = Qrb({"--help"});
    EXPECT_EQ(top.exitCode, 0);
    for (const char* command :
         {"info", "encode", "wrap", "decode", "extract", "verify", "plot", "module", "anchors", "repair"}) {
        EXPECT_NE(top.out.find(command), std::string::npos) << command;
        const RunResult r = Qrb({command, "--help"});
        EXPECT_EQ(r.exitCode, 0) << command;
        EXPECT_NE(r.out.find("Usage:"), std::string::npos) << command;
    }
    const RunResult v = Qrb({"--version"});
    EXPECT_EQ(v.exitCode, 0);
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(v.out.rfind("qrb ", 0), 0u) << v.out;
}

struct UsageCase {
    std::vector<std::string> args;
    const char* usage;
};

// The files named here are never made. A missing file gives exit 1, so exit 2 shows that the
// arguments were refused first.
TEST(ToolUsage, UsageErrorsExitTwoWithTheCommandsUsageLine) {
    const UsageCase cases[] = {
        {{}, "Usage: qrb"},
        {{"nosuchcommand"}, "Usage: qrb"},
        {{"info"}, "Usage: qrb info"},
        {{"verify"}, "Usage: qrb verify"},
        {{"encode", "in.wav"}, "Usage: qrb encode"},
        {{"encode", "in.wav", "-o", "x.qrb", "--rate", "5"}, "Usage: qrb encode"},
        {{"encode", "in.wav", "-o", "x.qrb", "--bitrate", "many"}, "Usage: qrb encode"},
        {{"decode", "in.qrb", "-o", "x.wav", "--start", "soon"}, "Usage: qrb decode"},
        {{"decode", "in.qrb", "-o", "x.wav", "--start", "-1"}, "Usage: qrb decode"},
        {{"plot", "in.qrb", "-o", "x.png", "--width", "0"}, "Usage: qrb plot"},
        {{"extract", "in.qrb"}, "Usage: qrb extract"},
        {{"anchors"}, "Usage: qrb anchors"},
        {{"repair", "in.qrb"}, "Usage: qrb repair"},
    };
    for (const UsageCase& c : cases) {
        const RunResult r = Qrb(c.args);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.err.find(c.usage), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
}

class ToolCommands : public ToolTest {};

// The cue file holds two seconds at 22050 Hz, 44100 frames, with cues at 0, 500 and 1500 ms.
TEST_F(ToolCommands, EncodedFileShowsItsFieldsAnchorsAndFramesInJson) {
    const std::string qrb = encodedWithCues();
    const json j = infoJson(qrb, true);
    ASSERT_TRUE(j.is_object());
    EXPECT_EQ(j["version"], 3);
    // The header length leaves out its own four bytes: three anchors give 320 + 108 = 428, and the
    // data starts at 432.
    EXPECT_EQ(j["headerLength"], 320 + 36 * 3);
    EXPECT_EQ(j["dataOffset"], 324 + 36 * 3);
    EXPECT_EQ(j["dataSize"].get<std::uint64_t>() + j["dataOffset"].get<std::uint64_t>(), ReadFileBytes(qrb).size());
    EXPECT_EQ(j["sampleRate"], 22050);  // the writer's default
    EXPECT_EQ(j["frameCount"], 44100);
    EXPECT_EQ(j["channels"], 1);
    EXPECT_EQ(j["bytesPerSample"], 2);
    EXPECT_EQ(j["loopStartMs"], 0);
    EXPECT_EQ(j["loopEndMs"], 0);
    EXPECT_TRUE(j["codecClassId"].is_string());
    EXPECT_TRUE(j["notice"].is_string());
    EXPECT_TRUE(j["carriedWord"].is_number());
    ASSERT_EQ(j["anchors"].size(), 3u);
    EXPECT_EQ(j["anchors"][0]["label"], "start");
    EXPECT_EQ(j["anchors"][1]["label"], "middle");
    EXPECT_EQ(j["anchors"][1]["timeMs"], 500);
    // 500 ms x 22050 / 1000 = 11025.
    EXPECT_EQ(j["anchors"][1]["frame"], 11025);
    EXPECT_EQ(j["anchors"][2]["label"], "three quarters");
    EXPECT_EQ(j["anchors"][2]["timeMs"], 1500);
    const json& m = j["mpeg"];
    EXPECT_EQ(m["version"], "MPEG-2");
    EXPECT_EQ(m["layer"], 3);
    EXPECT_EQ(m["sampleRate"], 22050);
    EXPECT_EQ(m["bytesNotFrames"], 0);
    EXPECT_EQ(m["firstFrameOffset"], 0);
    EXPECT_TRUE(m["cutLastFrame"].is_null());
    // An MPEG-2 Layer III frame holds 576 samples, so 44100 of them need at least 77 frames, which
    // is 44352 samples. The header's frameCount keeps the exact length.
    EXPECT_GE(m["samplesPerChannel"].get<std::uint64_t>(), 44100u);
    // The header counts bits per second, the stream summary kilobits.
    EXPECT_EQ(j["bitRate"].get<std::int64_t>(), m["maxBitRateKbps"].get<std::int64_t>() * 1000);
    // The frame list covers the data without a gap.
    ASSERT_EQ(j["frames"].size(), m["frames"].get<std::size_t>());
    // Frame offsets count from the start of the data, not of the file. Each has to equal the sum
    // of the sizes before it, and the last sum has to reach dataSize.
    std::uint64_t next = 0;
    for (const json& f : j["frames"]) {
        EXPECT_EQ(f["offset"].get<std::uint64_t>(), next);
        next += f["size"].get<std::uint64_t>();
    }
    EXPECT_EQ(next, j["dataSize"].get<std::uint64_t>());
    EXPECT_EQ(Qrb({"verify", qrb}).exitCode, 0);
}

// The input's 44100 Hz and the default 22050 Hz both differ from the 32000 asked for, so neither
// can pass for it. MPEG-2 has no 32000 Hz, hence MPEG-1 here where the default rate gave MPEG-2.
TEST_F(ToolCommands, RateAndBitRateOptionsReachTheEncoder) {
    const std::string wav = makeSound("in.wav", {"--rate", "44100", "--channels", "2"});
    const RunResult r = Qrb({"encode", wav, "-o", path("out.qrb"), "--rate", "32000", "--bitrate", "96"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const json j = infoJson(path("out.qrb"));
    EXPECT_EQ(j["sampleRate"], 32000);
    EXPECT_EQ(j["channels"], 2);
    EXPECT_EQ(j["mpeg"]["sampleRate"], 32000);
    EXPECT_EQ(j["mpeg"]["version"], "MPEG-1");
    EXPECT_EQ(j["mpeg"]["maxBitRateKbps"], 96);
    EXPECT_EQ(j["bitRate"], 96000);
}

TEST_F(ToolCommands, SeveralFilesGiveAnArrayAndAFailingOneItsLine) {
    const std::string qrb = encodedWithCues();
    // The same file named twice gives two entries: arguments are not merged.
    RunResult r = Qrb({"info", "--json", qrb, qrb});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const json j = json::parse(r.out);
    ASSERT_TRUE(j.is_array());
    EXPECT_EQ(j.size(), 2u);
    // The missing file stands between two good ones, to show that a failure does not keep the
    // others from being reported.
    r = Qrb({"info", qrb, path("missing.qrb"), qrb});
    ExpectOneFailureLine(r, path("missing.qrb"));
    EXPECT_EQ(Lines(r.out)[0], qrb);
    // In JSON the array holds the files that could be read, none at all included.
    r = Qrb({"info", "--json", path("missing.qrb"), qrb});
    ExpectOneFailureLine(r, path("missing.qrb"));
    const json one = json::parse(r.out, nullptr, false);
    ASSERT_TRUE(one.is_array()) << r.out;
    // The form follows the number of files named, not of those read: two arguments with one
    // failure still give an array, of one element.
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0]["frameCount"], 44100);
    r = Qrb({"info", "--json", path("missing.qrb"), path("gone.qrb")});
    EXPECT_EQ(r.exitCode, 1);
    // With nothing readable, stdout still holds valid JSON for a script to parse, and the errors
    // come on stderr in the order of the arguments.
    EXPECT_EQ(r.out, "[]\n");
    EXPECT_EQ(Lines(r.err), (std::vector<std::string>{"qrb: " + path("missing.qrb") + ": no such file",
                                                      "qrb: " + path("gone.qrb") + ": no such file"}));
}

struct VectorCase {
    const char* file;
    const char* version;
    int layer;
    int sampleRate;
};

// The streams cover all three layers and both MPEG-1 and MPEG-2. For each, the header fields that
// wrap wrote have to agree with what info finds in the frames themselves.
TEST_F(ToolCommands, ConformanceStreamsWrapInfoVerifyExtractAndDecode) {
    const VectorCase cases[] = {
        {"l1-fl1.bit", "MPEG-1", 1, 32000},
        {"l2-fl13.bit", "MPEG-1", 2, 32000},
        {"l3-si_huff.bit", "MPEG-1", 3, 44100},
        {"M2L3_bitrate_22_all.bit", "MPEG-2", 3, 22050},
        {"l3-nonstandard-sin1k0db_lame_vbrtag.bit", "MPEG-1", 3, 44100},
    };
    for (const VectorCase& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string qrb = wrapped(c.file);
        const json j = infoJson(qrb);
        EXPECT_EQ(j["mpeg"]["version"], c.version);
        EXPECT_EQ(j["mpeg"]["layer"], c.layer);
        EXPECT_EQ(j["mpeg"]["sampleRate"], c.sampleRate);
        EXPECT_EQ(j["sampleRate"], c.sampleRate);
        EXPECT_EQ(j["mpeg"]["bytesNotFrames"], 0);
        const RunResult v = Qrb({"verify", qrb});
        EXPECT_EQ(v.exitCode, 0) << v.out;
        // extract gives the data bytes exactly.
        const std::string data = path(std::string(c.file) + ".data");
        ASSERT_EQ(Qrb({"extract", qrb, "-o", data}).exitCode, 0);
        const std::vector<std::uint8_t> whole = ReadFileBytes(qrb);
        const std::vector<std::uint8_t> extracted = ReadFileBytes(data);
        const auto offset = j["dataOffset"].get<std::size_t>();
        // The slice starts at the offset info reported, so this checks that offset along with the
        // extracted bytes.
        EXPECT_EQ(extracted, std::vector<std::uint8_t>(whole.begin() + offset, whole.end()));
        // decode gives exactly the sound's sample frames.
        const std::string wav = path(std::string(c.file) + ".wav");
        const RunResult d = Qrb({"decode", qrb, "-o", wav});
        ASSERT_EQ(d.exitCode, 0) << d.err;
        const WavFile w = ReadWav(wav);
        // Two bytes per sample for each channel: 1152 frames in stereo would make 1152 x 2 x 2 =
        // 4608 bytes. The length comes from the header's frameCount, so extra samples from the
        // decoder would show.
        EXPECT_EQ(w.dataBytes, j["frameCount"].get<std::uint32_t>() * 2 * j["channels"].get<std::uint32_t>());
    }
}

TEST_F(ToolCommands, FramesListAndCutLastFrame) {
    const std::string qrb = wrapped("l2-fl13.bit");
    const json whole = infoJson(qrb, true);
    const auto frames = whole["mpeg"]["frames"].get<std::size_t>();
    // Leaves whole frames in front of the cut one, so the stream is still recognised.
    ASSERT_GT(frames, 2u);
    // Cut the file inside its last frame: one frame fewer, reported as cut.
    std::vector<std::uint8_t> bytes = ReadFileBytes(qrb);
    const auto lastSize = whole["frames"].back()["size"].get<std::size_t>();
    // The halving rounds down. Of a 145-byte frame 72 bytes go and 73 stay, which is why the held
    // size below is lastSize - lastSize / 2 and not lastSize / 2.
    bytes.resize(bytes.size() - lastSize / 2);
    WriteFileBytes(path("cut.qrb"), bytes);
    const json cut = infoJson(path("cut.qrb"));
    // The cut frame is left out of the count and described on its own, with its full size and the
    // bytes still there.
    EXPECT_EQ(cut["mpeg"]["frames"].get<std::size_t>(), frames - 1);
    ASSERT_TRUE(cut["mpeg"]["cutLastFrame"].is_object());
    EXPECT_EQ(cut["mpeg"]["cutLastFrame"]["size"].get<std::size_t>(), lastSize);
    EXPECT_EQ(cut["mpeg"]["cutLastFrame"]["held"].get<std::size_t>(), lastSize - lastSize / 2);
    const RunResult v = Qrb({"verify", path("cut.qrb")});
    EXPECT_EQ(v.exitCode, 1);
    EXPECT_NE(v.out.find("is cut"), std::string::npos) << v.out;
}

// Data of several MiB is walked in parts side by side for the summary; the
// frame list comes from one pass over the module's data stream. They agree.
TEST_F(ToolCommands, LongDataSummaryAgreesWithTheFrameList) {
    constexpr std::size_t kLongBytes = 9u * 1024 * 1024;
    const std::string qrb = longWrapped("l3-test45.bit", kLongBytes, "long");
    const json j = infoJson(qrb, true);
    const json& m = j["mpeg"];
    ASSERT_EQ(j["frames"].size(), m["frames"].get<std::size_t>());
    std::uint64_t inFrames = 0;
    for (const json& f : j["frames"]) inFrames += f["size"].get<std::uint64_t>();
    // Frames and stray bytes together have to make up the data exactly. A frame lost or counted
    // twice where two parts meet would upset the sum.
    EXPECT_EQ(inFrames + m["bytesNotFrames"].get<std::uint64_t>(), j["dataSize"].get<std::uint64_t>());
    EXPECT_EQ(j["frames"].front()["offset"], m["firstFrameOffset"]);
    EXPECT_EQ(Qrb({"verify", qrb}).exitCode, 0);
}

TEST_F(ToolCommands, DecodeFromAStartTimeKeepsTheLaterAnchorsAsLabelledCues) {
    const std::string qrb = encodedWithCues();
    // Two spellings of one time, which have to give the same result.
    for (const char* start : {"0.25", "250ms"}) {
        SCOPED_TRACE(start);
        const std::string wav = path(std::string("from") + start + ".wav");
        const RunResult r = Qrb({"decode", qrb, "-o", wav, "--start", start});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const WavFile w = ReadWav(wav);
        // 0.25 s x 22050 = 5512.5, rounded up to frame 5513. That leaves 38587 frames of two
        // bytes.
        EXPECT_EQ(w.dataBytes, (44100u - 5513u) * 2);
        EXPECT_EQ(w.labels, (std::vector<std::string>{"middle", "three quarters"}));
        // Cues count from the new start: 11025 - 5513 = 5512 and 33075 - 5513 = 27562. The anchor
        // at 0 lies before the start and is dropped.
        EXPECT_EQ(w.cuePositions, (std::vector<std::uint32_t>{11025 - 5513, 33075 - 5513}));
    }
    // Labels survive a round trip through encode.
    ASSERT_EQ(Qrb({"encode", path("from0.25.wav"), "-o", path("again.qrb")}).exitCode, 0);
    const json j = infoJson(path("again.qrb"));
    ASSERT_EQ(j["anchors"].size(), 2u);
    EXPECT_EQ(j["anchors"][0]["label"], "middle");
    const RunResult late = Qrb({"decode", qrb, "-o", path("late.wav"), "--start", "3"});
    EXPECT_EQ(late.exitCode, 1);
    EXPECT_EQ(late.err, "qrb: " + qrb + ": the start lies past the end of the sound (2.000 s)\n");
    EXPECT_FALSE(Exists(path("late.wav")));
    // A header may state a sound longer than the decompressor can seek in:
    // a start past its 4 GiB of samples is refused, not wrapped around.
    qrbtest::ImportQrbSpec spec = monoStreamSpec();
    spec.channels = 2;
    spec.frameCount = 0x7FFFFFFF;
    WriteFileBytes(path("long.qrb"), qrbtest::BuildImportQrb(spec));
    const RunResult far = Qrb({"decode", path("long.qrb"), "-o", path("far.wav"), "--start", "40000"});
    EXPECT_EQ(far.exitCode, 1);
    EXPECT_EQ(far.err, "qrb: " + path("long.qrb") + ": the start lies beyond what the decompressor can seek to\n");
    EXPECT_FALSE(Exists(path("far.wav")));
}

TEST_F(ToolCommands, AiffKeepsMarkersAndFlacACueSheet) {
    const std::string qrb = encodedWithCues();
    ASSERT_EQ(Qrb({"decode", qrb, "-o", path("out.aiff")}).exitCode, 0);
    ASSERT_EQ(Qrb({"encode", path("out.aiff"), "-o", path("aiff.qrb")}).exitCode, 0);
    const json j = infoJson(path("aiff.qrb"));
    ASSERT_EQ(j["anchors"].size(), 3u);
    EXPECT_EQ(j["anchors"][2]["label"], "three quarters");
    EXPECT_EQ(j["frameCount"], 44100);
    const RunResult flac = Qrb({"decode", qrb, "-o", path("out.flac")});
    EXPECT_EQ(flac.exitCode, 0);
    // An empty stderr shows that the anchors went into the FLAC file without a warning.
    EXPECT_EQ(flac.err, "");
    ASSERT_EQ(Qrb({"encode", path("out.flac"), "-o", path("flac.qrb")}).exitCode, 0);
    const json back = infoJson(path("flac.qrb"));
    EXPECT_EQ(back["frameCount"], 44100);
    ASSERT_EQ(back["anchors"].size(), 3u);
    EXPECT_EQ(back["anchors"][2]["label"], "three quarters");
    // Compared with the AIFF result, so both formats have to bring the anchor back to the same
    // frame.
    EXPECT_EQ(back["anchors"][2]["frame"], j["anchors"][2]["frame"]);
    // From 1 s on, one anchor is left, moved by the start.
    ASSERT_EQ(Qrb({"decode", qrb, "-o", path("late.flac"), "--start", "1"}).exitCode, 0);
    ASSERT_EQ(Qrb({"encode", path("late.flac"), "-o", path("late.qrb")}).exitCode, 0);
    const json late = infoJson(path("late.qrb"));
    ASSERT_EQ(late["anchors"].size(), 1u);
    // Only the anchor at 1500 ms lies after the start, and 1500 - 1000 = 500.
    EXPECT_EQ(late["anchors"][0]["timeMs"], 500);
}

TEST_F(ToolCommands, PlotWritesPngAndSvgOfTheRequestedWidthWithAMarkerPerAnchor) {
    const std::string qrb = encodedWithCues();
    ASSERT_EQ(Qrb({"plot", qrb, "-o", path("wave.png"), "--width", "640"}).exitCode, 0);
    const std::vector<std::uint8_t> png = ReadFileBytes(path("wave.png"));
    // A PNG starts with an 8-byte signature, then the IHDR chunk: 4 bytes of length, 4 of type,
    // then width and height as big-endian words. The width is at 16 to 19, and 24 bytes hold both.
    ASSERT_GE(png.size(), 24u);
    EXPECT_EQ(std::memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8), 0);
    const std::uint32_t width = (png[16] << 24) | (png[17] << 16) | (png[18] << 8) | png[19];
    EXPECT_EQ(width, 640u);
    // One run of red for each of the three anchors.
    EXPECT_EQ(RedRuns(path("wave.png")), 3);

    ASSERT_EQ(Qrb({"plot", qrb, "-o", path("wave.svg"), "--width", "720"}).exitCode, 0);
    const std::vector<std::uint8_t> svgBytes = ReadFileBytes(path("wave.svg"));
    const std::string svg(svgBytes.begin(), svgBytes.end());
    const std::size_t tag = svg.find("<svg");
    ASSERT_NE(tag, std::string::npos);
    const std::size_t attr = svg.find("width=\"", tag);
    ASSERT_NE(attr, std::string::npos);
    // stoi stops at the first character that is not a digit, so a unit after the number does no
    // harm.
    EXPECT_EQ(std::stoi(svg.substr(attr + 7)), 720);
    // An image type the command cannot write is a failure with exit 1, not a usage error, and it
    // leaves no file.
    EXPECT_EQ(Qrb({"plot", qrb, "-o", path("wave.jpg")}).exitCode, 1);
    EXPECT_FALSE(Exists(path("wave.jpg")));
}

TEST_F(ToolCommands, AFailingCommandLeavesNoFileBehindAndTheInputUntouched) {
    WriteFileBytes(path("noise.wav"), std::vector<std::uint8_t>(1000, 0x5A));
    const std::string qrb = encodedWithCues();
    const std::vector<std::uint8_t> before = ReadFileBytes(qrb);
    // States a header length of 320 (1 x 256 + 64) and version 3, then ends after 8 bytes.
    WriteFileBytes(path("bad.qrb"), {0, 0, 1, 64, 0, 0, 0, 3});
    struct Case {
        std::vector<std::string> args;
        std::string failing;
        std::string output;
    };
    // The path to blame is the input's in most rows, but the output's where its type or folder is
    // the trouble.
    const Case cases[] = {
        {{"encode", path("noise.wav"), "-o", path("o1.qrb")}, path("noise.wav"), "o1.qrb"},
        {{"encode", path("none.wav"), "-o", path("o2.qrb")}, path("none.wav"), "o2.qrb"},
        {{"wrap", path("noise.wav"), "-o", path("o3.qrb")}, path("noise.wav"), "o3.qrb"},
        {{"decode", path("bad.qrb"), "-o", path("o4.wav")}, path("bad.qrb"), "o4.wav"},
        {{"decode", qrb, "-o", path("o5.mp4")}, path("o5.mp4"), "o5.mp4"},
        {{"extract", path("bad.qrb"), "-o", path("o6.mp3")}, path("bad.qrb"), "o6.mp3"},
        {{"plot", path("bad.qrb"), "-o", path("o7.png")}, path("bad.qrb"), "o7.png"},
        {{"encode", qrb, "-o", path("nofolder/o8.qrb")}, path("nofolder/o8.qrb"), "o8.qrb"},
    };
    // Listed once the inputs are there. Comparing the whole folder afterwards also finds leftovers
    // under names other than the output's, such as a temporary file.
    const std::vector<std::string> files = FilesIn(dir_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const RunResult r = Qrb(c.args);
        ExpectOneFailureLine(r, c.failing);
        EXPECT_FALSE(Exists(path(c.output)));
    }
    EXPECT_EQ(FilesIn(dir_), files);
    EXPECT_EQ(ReadFileBytes(qrb), before);
}

TEST_F(ToolCommands, ModuleCommandStillWorks) {
    const RunResult r = Qrb({"module", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Bad JSON makes parse throw, and a missing key reads as null, on which get<bool> throws.
    // GoogleTest reports either as a failure.
    EXPECT_TRUE(json::parse(r.out)["unloadable"].get<bool>());
}

}  // namespace
}  // namespace qrbtooltest
