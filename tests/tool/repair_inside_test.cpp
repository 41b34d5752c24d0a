// qrb repair of damage inside a file, on a sound LAME encoded with its info
// frame: a zeroed block inside the data, tags after the last frame (ID3v1,
// APE) and the header's first 64 bytes zeroed. The repaired file decodes as
// mpg123 -w decodes its frames, ends where the original ended when no frame
// at the end was lost, keeps an intact anchor table, and verify and repair
// count the same frames.
#include <algorithm>
#include <functional>

#include "tool_fixture.h"

namespace qrbtooltest {
namespace {

constexpr std::size_t kZeroedBlock = 4096;
constexpr std::size_t kZeroedHeaderBytes = 64;
// Samples at the end of the sound that must be the original's.
constexpr std::size_t kTailSamples = 4000;

std::vector<std::uint8_t> Id3v1Tag() {
    std::vector<std::uint8_t> tag(128, 0);
    const std::string text = "TAGa title";
    std::copy(text.begin(), text.end(), tag.begin());
    return tag;
}

// An APE tag (version 2) of one item, with its header and its footer.
std::vector<std::uint8_t> ApeTag() {
    const std::string key = "Title";
    const std::string value = "a title";
    std::vector<std::uint8_t> item;
    const auto le32 = [](std::vector<std::uint8_t>& to, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) to.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    le32(item, static_cast<std::uint32_t>(value.size()));
    le32(item, 0);
    item.insert(item.end(), key.begin(), key.end());
    item.push_back(0);
    item.insert(item.end(), value.begin(), value.end());
    const auto block = [&](bool header) {
        std::vector<std::uint8_t> b;
        const std::string preamble = "APETAGEX";
        b.insert(b.end(), preamble.begin(), preamble.end());
        le32(b, 2000);
        le32(b, static_cast<std::uint32_t>(item.size() + 32));
        le32(b, 1);
        le32(b, header ? 0xA0000000u : 0x80000000u);
        b.resize(b.size() + 8, 0);
        return b;
    };
    std::vector<std::uint8_t> tag = block(true);
    tag.insert(tag.end(), item.begin(), item.end());
    const std::vector<std::uint8_t> footer = block(false);
    tag.insert(tag.end(), footer.begin(), footer.end());
    return tag;
}

struct InsideDamage {
    const char* name;
    // Damages the file's bytes; dataOffset is where its data begins.
    std::function<void(std::vector<std::uint8_t>&, std::size_t dataOffset)> damage;
    // A piece of verify's line and of repair's.
    const char* verifySays;
    const char* repairSays;
    // Whether the data's frames stay whole (the repaired data is the original's).
    bool framesWhole;
};

const InsideDamage kInsideDamages[] = {
    {"a zeroed block inside",
     [](std::vector<std::uint8_t>& f, std::size_t at) {
         const std::size_t from = at + (f.size() - at) / 2;
         std::fill(f.begin() + static_cast<std::ptrdiff_t>(from),
                   f.begin() + static_cast<std::ptrdiff_t>(from + kZeroedBlock), 0);
     },
     "between frames", "between frames", false},
    {"an ID3v1 tag at the end",
     [](std::vector<std::uint8_t>& f, std::size_t) {
         const std::vector<std::uint8_t> tag = Id3v1Tag();
         f.insert(f.end(), tag.begin(), tag.end());
     },
     "an ID3v1 tag after the last frame", "left out an ID3v1 tag after the last frame", true},
    {"an APE tag at the end",
     [](std::vector<std::uint8_t>& f, std::size_t) {
         const std::vector<std::uint8_t> tag = ApeTag();
         f.insert(f.end(), tag.begin(), tag.end());
     },
     "an APE tag after the last frame", "left out an APE tag after the last frame", true},
    {"the header's first 64 bytes zeroed",
     [](std::vector<std::uint8_t>& f, std::size_t) {
         std::fill(f.begin(), f.begin() + static_cast<std::ptrdiff_t>(kZeroedHeaderBytes), 0);
     },
     nullptr, "kept the 3 anchors", true},
};

class RepairInside : public ToolTest {
protected:
    WavFile decoded(const std::string& qrb, const std::string& wav) {
        const RunResult d = Qrb({"decode", qrb, "-o", path(wav)});
        EXPECT_EQ(d.exitCode, 0) << d.err;
        return ReadWav(path(wav));
    }
    std::vector<std::uint8_t> extracted(const std::string& qrb, const std::string& mp3) {
        const RunResult x = Qrb({"extract", qrb, "-o", path(mp3)});
        EXPECT_EQ(x.exitCode, 0) << x.err;
        return ReadFileBytes(path(mp3));
    }
};

TEST_F(RepairInside, TheRepairedFileDecodesAsMpg123DecodesItsFramesAndKeepsTheSoundsEndAndAnchors) {
    const std::string wav = makeSound("bursts.wav", {"--rate", "44100", "--channels", "2", "--seconds", "3",
                                                     "--bursts", "1", "--cue", "4410:first", "--cue",
                                                     "44100:second", "--cue", "110250:third"});
    const std::string clean = path("clean.qrb");
    const RunResult e = Qrb({"encode", wav, "-o", clean, "--rate", "44100", "--bitrate", "128"});
    ASSERT_EQ(e.exitCode, 0) << e.err;
    const nlohmann::json original = infoJson(clean);
    const std::size_t dataOffset = original["dataOffset"].get<std::size_t>();
    ASSERT_TRUE(original["mpeg"]["infoFrame"].is_object());
    const WavFile source = decoded(clean, "clean.wav");
    const std::vector<std::uint8_t> cleanData = extracted(clean, "clean.mp3");

    for (const InsideDamage& c : kInsideDamages) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> bytes = ReadFileBytes(clean);
        c.damage(bytes, dataOffset);
        const std::string broken = path("broken.qrb");
        WriteFileBytes(broken, bytes);

        const RunResult v = Qrb({"verify", broken});
        EXPECT_EQ(v.exitCode, 1) << v.out;
        if (c.verifySays != nullptr) {
            EXPECT_NE(v.out.find(c.verifySays), std::string::npos) << v.out;
        }
        const std::string out = path("repaired.qrb");
        const RunResult r = Qrb({"repair", broken, "-o", out});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.out.find(c.repairSays), std::string::npos) << r.out;
        EXPECT_EQ(Qrb({"verify", out}).exitCode, 0);

        // verify's walk and repair count the same frames.
        const nlohmann::json repaired = infoJson(out);
        if (c.verifySays != nullptr) {
            EXPECT_EQ(infoJson(broken)["mpeg"]["frames"], repaired["mpeg"]["frames"]);
        }
        // No frame at the end was lost: the padding and the sound's end stay.
        EXPECT_EQ(repaired["mpeg"]["infoFrame"]["encoderPadding"], original["mpeg"]["infoFrame"]["encoderPadding"]);
        const std::vector<std::uint8_t> data = extracted(out, "repaired.mp3");
        if (c.framesWhole) {
            EXPECT_TRUE(data == cleanData) << "the frames are not the original's";
        }
        const WavFile ours = decoded(out, "repaired.wav");
        const RunResult m = qrbtooltest::Run(QRB_MPG123, {"-q", "-w", path("mpg123.wav"), path("repaired.mp3")});
        ASSERT_EQ(m.exitCode, 0) << m.err;
        const WavFile theirs = ReadWav(path("mpg123.wav"));
        EXPECT_EQ(ours.frames(), theirs.frames());
        EXPECT_EQ(FirstDifference(ours.samples, theirs.samples), -1) << "against mpg123 -w";
        EXPECT_EQ(repaired["frameCount"].get<std::uint64_t>(), ours.frames());
        ASSERT_GE(ours.samples.size(), kTailSamples);
        EXPECT_TRUE(std::equal(ours.samples.end() - kTailSamples, ours.samples.end(),
                               source.samples.end() - kTailSamples))
            << "the sound does not end as the original's";
        // The anchor table, as it was.
        EXPECT_EQ(repaired["anchors"], original["anchors"]);
    }
}

}  // namespace
}  // namespace qrbtooltest
