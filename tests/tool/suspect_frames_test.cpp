// qrb verify and repair of frames that junk was spliced into although the
// next frame's sync still confirms them: on a noise-burst sound LAME
// encoded with its info frame, junk over a frame's body (its header kept),
// over its side information, and spliced into its middle. verify names the
// frame as suspect in one line, repair leaves it out in one line and counts
// the frames as verify does, the repaired file decodes as mpg123 -w decodes
// it and verify finds it clean. No frame of a clean stream is ever suspect:
// not in the conformance streams, nor in LAME's bursts and clicks at
// constant and variable bit rates, with or without junk between frames.
#include <dirent.h>

#include <algorithm>
#include <functional>
#include <random>

#include "tool_fixture.h"

namespace qrbtooltest {
namespace {

constexpr std::uint32_t kJunkSeed = 0x9E3779B9u;
constexpr std::uint8_t kSyncByte = 0xFF;
constexpr std::size_t kHeaderBytes = 4;
// MPEG-1 stereo side information, and the bytes at a frame's end that
// junk over its body leaves.
constexpr std::size_t kSideInfoBytes = 32;
constexpr std::size_t kKeptTailBytes = 8;
constexpr std::size_t kSplicedBytes = 600;
constexpr const char* kSuspect = " is suspect: ";

// Junk without the sync byte, so that it makes no frame header of its own.
std::vector<std::uint8_t> Junk(std::size_t n) {
    std::minstd_rand random(kJunkSeed);
    std::vector<std::uint8_t> junk(n);
    for (auto& byte : junk) {
        byte = static_cast<std::uint8_t>(random() >> 8);
        if (byte == kSyncByte) byte = 0;
    }
    return junk;
}

struct Frame {
    std::size_t offset;  // in the file
    std::size_t size;
};

// The whole frames of a QRB file, as info lists them.
std::vector<Frame> FramesOf(const nlohmann::json& info) {
    std::vector<Frame> frames;
    const std::size_t data = info["dataOffset"].get<std::size_t>();
    for (const auto& f : info["frames"])
        frames.push_back(Frame{data + f["offset"].get<std::size_t>(), f["size"].get<std::size_t>()});
    return frames;
}

void Overwrite(std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t n) {
    const std::vector<std::uint8_t> junk = Junk(n);
    std::copy(junk.begin(), junk.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

struct SpliceCase {
    const char* name;
    std::size_t frame;  // the frame junk goes into (0: the info frame)
    std::function<void(std::vector<std::uint8_t>&, const Frame&)> damage;
    const char* reason;  // a piece of verify's line and of repair's
};

const SpliceCase kSpliceCases[] = {
    {"junk over a frame's body, its header kept", 40,
     [](std::vector<std::uint8_t>& b, const Frame& f) {
         Overwrite(b, f.offset + kHeaderBytes, f.size - kHeaderBytes - kKeptTailBytes);
     },
     "refused by the decoder"},
    {"junk over a frame's side information", 60,
     [](std::vector<std::uint8_t>& b, const Frame& f) { Overwrite(b, f.offset + kHeaderBytes, kSideInfoBytes); },
     "refused by the decoder"},
    {"junk spliced into a frame", 44,
     [](std::vector<std::uint8_t>& b, const Frame& f) {
         const std::vector<std::uint8_t> junk = Junk(kSplicedBytes);
         b.insert(b.begin() + static_cast<std::ptrdiff_t>(f.offset + f.size / 2), junk.begin(), junk.end());
     },
     "times louder than its neighbours"},
};

// The line of `lines` that holds `piece`, or an empty one.
std::string LineWith(const std::string& text, const std::string& piece) {
    for (const std::string& line : Lines(text))
        if (line.find(piece) != std::string::npos) return line;
    return {};
}

std::size_t CountOf(const std::string& text, const std::string& piece) {
    const std::vector<std::string> lines = Lines(text);
    return static_cast<std::size_t>(std::count_if(
        lines.begin(), lines.end(), [&piece](const std::string& l) { return l.find(piece) != std::string::npos; }));
}

class SuspectFrames : public ToolTest {
protected:
    // A noise-burst sound (or clicks) of `seconds`, 44.1 kHz stereo.
    std::string sound(const std::string& name, const char* kind, const char* seconds) {
        return makeSound(name, {"--rate", "44100", "--channels", "2", "--seconds", seconds, kind, "1"});
    }
    // What verify says of a file: whether it names a suspect frame.
    std::size_t suspectsOf(const std::string& qrb) { return CountOf(Qrb({"verify", qrb}).out, kSuspect); }
    // The file with junk spliced in between frames, at every fifth frame.
    std::string junkBetweenFrames(const std::string& qrb, const std::string& name) {
        const std::vector<Frame> frames = FramesOf(infoJson(qrb, true));
        std::vector<std::uint8_t> bytes = ReadFileBytes(qrb);
        const std::vector<std::uint8_t> junk = Junk(kSplicedBytes);
        for (std::size_t k = frames.size() - 2; k >= 2; k -= std::min<std::size_t>(k, 5))
            bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(frames[k].offset), junk.begin(),
                         junk.begin() + static_cast<std::ptrdiff_t>(1 + k % kSplicedBytes));
        WriteFileBytes(path(name), bytes);
        return path(name);
    }
};

TEST_F(SuspectFrames, VerifyNamesTheFrameRepairLeavesItOutAndTheRepairedFilePlaysAsMpg123PlaysIt) {
    const std::string wav = sound("bursts.wav", "--bursts", "3");
    const std::string clean = path("clean.qrb");
    const RunResult e = Qrb({"encode", wav, "-o", clean, "--rate", "44100", "--bitrate", "128"});
    ASSERT_EQ(e.exitCode, 0) << e.err;
    const nlohmann::json original = infoJson(clean, true);
    ASSERT_TRUE(original["mpeg"]["infoFrame"].is_object());
    const std::vector<Frame> frames = FramesOf(original);
    EXPECT_EQ(suspectsOf(clean), 0u);

    for (const SpliceCase& c : kSpliceCases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.frame, frames.size());
        std::vector<std::uint8_t> bytes = ReadFileBytes(clean);
        c.damage(bytes, frames[c.frame]);
        const std::string broken = path("broken.qrb");
        WriteFileBytes(broken, bytes);
        const std::uint64_t walked = infoJson(broken)["mpeg"]["frames"].get<std::uint64_t>();

        // One line each, naming the same frame.
        const RunResult v = Qrb({"verify", broken});
        EXPECT_EQ(v.exitCode, 1) << v.out;
        EXPECT_EQ(CountOf(v.out, kSuspect), 1u) << v.out;
        const std::string said = LineWith(v.out, kSuspect);
        EXPECT_NE(said.find(c.reason), std::string::npos) << v.out;
        const std::string place = said.substr(said.find("the frame at data offset "));
        const std::string offset = place.substr(0, place.find(kSuspect)).substr(std::string("the frame at ").size());
        const std::string out = path("repaired.qrb");
        const RunResult r = Qrb({"repair", broken, "-o", out});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(CountOf(r.out, "left out the suspect frame"), 1u) << r.out;
        const std::string left = LineWith(r.out, "left out the suspect frame at " + offset + " (");
        EXPECT_NE(left.find(c.reason), std::string::npos) << r.out;
        const RunResult again = Qrb({"verify", out});
        EXPECT_EQ(again.exitCode, 0) << again.out;

        // The frames repair keeps are those verify counts: the walk's, less the suspect one.
        const nlohmann::json repaired = infoJson(out);
        EXPECT_EQ(repaired["mpeg"]["frames"].get<std::uint64_t>(), walked - 1);
        EXPECT_EQ(repaired["mpeg"]["infoFrame"]["recordedFrames"].get<std::uint64_t>(), walked - 2);
        // A frame lost inside leaves the padding as it was.
        EXPECT_EQ(repaired["mpeg"]["infoFrame"]["encoderPadding"], original["mpeg"]["infoFrame"]["encoderPadding"]);

        const RunResult x = Qrb({"extract", out, "-o", path("repaired.mp3")});
        ASSERT_EQ(x.exitCode, 0) << x.err;
        const RunResult d = Qrb({"decode", out, "-o", path("repaired.wav")});
        ASSERT_EQ(d.exitCode, 0) << d.err;
        const RunResult m = qrbtooltest::Run(QRB_MPG123, {"-q", "-w", path("mpg123.wav"), path("repaired.mp3")});
        ASSERT_EQ(m.exitCode, 0) << m.err;
        const WavFile ours = ReadWav(path("repaired.wav"));
        const WavFile theirs = ReadWav(path("mpg123.wav"));
        EXPECT_EQ(ours.frames(), theirs.frames());
        EXPECT_EQ(FirstDifference(ours.samples, theirs.samples), -1) << "against mpg123 -w";
        EXPECT_EQ(repaired["frameCount"].get<std::uint64_t>(), ours.frames());
    }
}

// The conformance streams' names, from their folder.
std::vector<std::string> VectorNames() {
    std::vector<std::string> names;
    DIR* dir = opendir(QRB_VECTORS);
    if (dir == nullptr) return names;
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".bit") == 0) names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(SuspectFrames, NoFrameOfACleanStreamIsEverSuspectWithOrWithoutJunkBetweenFrames) {
    // Streams whose side information was broken on purpose: the broken
    // frame is the one libmpg123 refuses. (In a third, the broken frame
    // changes the channel count, which verify names as such.)
    static const char* const kBrokenOnPurpose[] = {
        "l3-nonstandard-compl-sideinfo-bigvalues.bit",
        "l3-nonstandard-compl-sideinfo-blocktype.bit",
    };
    const std::vector<std::string> vectors = VectorNames();
    ASSERT_FALSE(vectors.empty());
    for (const std::string& name : vectors) {
        SCOPED_TRACE(name);
        qrbtest::ImportQrbSpec spec;
        spec.data = ReadFileBytes(vector(name));
        const std::string qrb = path("vector.qrb");
        WriteFileBytes(qrb, qrbtest::BuildImportQrb(spec));
        const bool broken = std::find_if(std::begin(kBrokenOnPurpose), std::end(kBrokenOnPurpose),
                                         [&name](const char* b) { return name == b; }) != std::end(kBrokenOnPurpose);
        if (broken) {
            const std::string out = Qrb({"verify", qrb}).out;
            EXPECT_EQ(CountOf(out, kSuspect), 1u) << out;
            EXPECT_NE(LineWith(out, kSuspect).find("refused by the decoder"), std::string::npos) << out;
            continue;
        }
        EXPECT_EQ(suspectsOf(qrb), 0u);
        if (infoJson(qrb)["mpeg"]["frames"].get<std::uint64_t>() > 10) {
            EXPECT_EQ(suspectsOf(junkBetweenFrames(qrb, "vector-junk.qrb")), 0u) << "with junk between frames";
        }
    }

    // LAME's bursts and clicks, at constant and variable bit rates, MPEG-1, MPEG-2 and MPEG-2.5.
    const std::vector<std::vector<std::string>> lameOptions = {
        {"-b", "128"},
        {"-b", "320"},
        {"-V", "2"},
        {"-V", "6"},
        {"-V", "0", "-t"},
        {"-b", "24", "--resample", "16"},
        {"-b", "8", "--resample", "8"},
    };
    for (const char* kind : {"--bursts", "--clicks"}) {
        const std::string wav = sound(std::string(kind + 2) + ".wav", kind, "3");
        for (const std::vector<std::string>& options : lameOptions) {
            std::string what = kind;
            for (const std::string& o : options) what += " " + o;
            SCOPED_TRACE(what);
            std::vector<std::string> args{"--quiet"};
            args.insert(args.end(), options.begin(), options.end());
            args.insert(args.end(), {wav, path("lame.mp3")});
            const RunResult l = qrbtooltest::Run(QRB_LAME, args);
            ASSERT_EQ(l.exitCode, 0) << l.err;
            const std::string qrb = path("lame.qrb");
            ASSERT_EQ(Qrb({"wrap", path("lame.mp3"), "-o", qrb}).exitCode, 0);
            EXPECT_EQ(suspectsOf(qrb), 0u);
            const std::string junked = junkBetweenFrames(qrb, "lame-junk.qrb");
            const RunResult v = Qrb({"verify", junked});
            EXPECT_NE(v.out.find("between frames"), std::string::npos) << v.out;
            EXPECT_EQ(CountOf(v.out, kSuspect), 0u) << v.out;
        }
    }
}

}  // namespace
}  // namespace qrbtooltest
