// qrb repair on damaged files: the output is a file verify calls clean whose
// data is exactly the whole frames (as ffprobe lists them for the stream),
// with the anchors and loop points that fall inside the sound.
#include <algorithm>
#include <fstream>
#include <functional>
#include <string>

#include "module/format/big_endian.h"
#include "tool_fixture.h"

namespace qrbtooltest {
namespace {

using nlohmann::json;

struct Frame {
    std::uint32_t offset, size;
};

// The frames ffprobe found in a stream (tests/data/frames).
std::vector<Frame> StreamFrames(const std::string& stream) {
    std::ifstream in(std::string(QRB_VECTORS) + "/../frames/" + stream + ".frames");
    std::vector<Frame> frames;
    Frame f{};
    while (in >> f.offset >> f.size) frames.push_back(f);
    return frames;
}

std::vector<std::uint8_t> Bytes(const std::vector<std::uint8_t>& b, std::size_t from, std::size_t to) {
    return std::vector<std::uint8_t>(b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(to));
}
void Append(std::vector<std::uint8_t>& to, const std::vector<std::uint8_t>& b) { to.insert(to.end(), b.begin(), b.end()); }
std::vector<std::uint8_t> Junk(std::size_t n) { return std::vector<std::uint8_t>(n, 0x55); }

struct Damage {
    const char* name;
    // Damages the fields and data of a clean file before it is built; the data is the whole stream.
    std::function<void(qrbtest::ImportQrbSpec&, const std::vector<Frame>&)> damage;
    // The frames (indices into the stream's) the repaired file holds.
    std::size_t keptFrames;  // the first n; 0 for all
    const char* reported;    // a word of the line that says what changed
    std::vector<std::uint32_t> anchorTimes;
    std::uint32_t loopStart, loopEnd;
};

const Damage kDamages[] = {
    {"junk between frames",
     [](qrbtest::ImportQrbSpec& s, const std::vector<Frame>& f) {
         std::vector<std::uint8_t> d = Bytes(s.data, 0, f[10].offset);
         Append(d, Junk(50));
         Append(d, Bytes(s.data, f[10].offset, f[60].offset));
         Append(d, Junk(3));
         Append(d, Bytes(s.data, f[60].offset, s.data.size()));
         s.data = d;
     },
     0, "between frames", {0, 1000}, 500, 4000},
    {"cut last frame",
     [](qrbtest::ImportQrbSpec& s, const std::vector<Frame>& f) { s.data.resize(f.back().offset + f.back().size / 2); },
     149, "cut last frame", {0, 1000}, 500, 4000},
    {"junk before and after the frames",
     [](qrbtest::ImportQrbSpec& s, const std::vector<Frame>&) {
         std::vector<std::uint8_t> d = Junk(77);
         Append(d, s.data);
         Append(d, Junk(20));
         s.data = d;
     },
     0, "before the first frame", {0, 1000}, 500, 4000},
    {"wrong counts and rates",
     [](qrbtest::ImportQrbSpec& s, const std::vector<Frame>&) {
         s.frameCount = 999;
         s.bitRate = 7;
         s.sampleRate = 44100;
         s.channels = 2;
     },
     0, "frameCount", {0, 1000}, 500, 4000},
    {"header length past the anchor table",
     [](qrbtest::ImportQrbSpec& s, const std::vector<Frame>&) { s.gapBytes = 100; }, 0, "headerLength", {0, 1000}, 500,
     4000},
    {"header length inside the anchor table",
     [](qrbtest::ImportQrbSpec& s, const std::vector<Frame>&) { s.headerLength = 320; }, 0, "headerLength", {0, 1000},
     500, 4000},
    {"anchor count past the file",
     [](qrbtest::ImportQrbSpec& s, const std::vector<Frame>&) { s.anchorCount = 0x7FFFFFFF; }, 0, "anchorCount",
     {0, 1000}, 500, 4000},
    {"anchor and loop end past the end",
     [](qrbtest::ImportQrbSpec& s, const std::vector<Frame>&) {
         s.anchors.push_back({99999, "late"});
         s.loopEndMs = 99999;
     },
     0, "past the end", {0, 1000}, 500, 0},
    {"old generation",
     [](qrbtest::ImportQrbSpec& s, const std::vector<Frame>&) {
         s.version = 2;
         s.anchors.clear();
         s.frameCount = 999;
     },
     0, "generation 3", {}, 500, 4000},
};

class ToolRepair : public ToolTest {};

TEST_F(ToolRepair, DamagedFilesBecomeCleanWithExactlyTheWholeFrames) {
    const std::vector<std::uint8_t> stream = monoStreamSpec().data;
    const std::vector<Frame> frames = StreamFrames(kMonoStream);
    ASSERT_EQ(frames.size(), 150u);
    const std::string clean = wrapped(kMonoStream);
    const json cleanInfo = infoJson(clean);
    for (const Damage& c : kDamages) {
        SCOPED_TRACE(c.name);
        qrbtest::ImportQrbSpec recipe = monoStreamSpec();
        recipe.loopStartMs = 500;
        recipe.loopEndMs = 4000;
        recipe.anchors = {{0, "start"}, {1000, "one second"}};
        c.damage(recipe, frames);
        const std::string damaged = path("damaged.qrb");
        WriteFileBytes(damaged, qrbtest::BuildImportQrb(recipe));
        const std::vector<std::uint8_t> before = ReadFileBytes(damaged);
        EXPECT_NE(Qrb({"verify", damaged}).exitCode, 0);

        const std::string out = path("repaired.qrb");
        const RunResult r = Qrb({"repair", damaged, "-o", out});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.out.find(c.reported), std::string::npos) << r.out;
        for (const std::string& line : Lines(r.out)) EXPECT_EQ(line.rfind(damaged + ": ", 0), 0u) << line;
        EXPECT_EQ(ReadFileBytes(damaged), before) << "repair leaves its input as it was";
        const RunResult v = Qrb({"verify", out});
        EXPECT_EQ(v.exitCode, 0) << v.out;

        const std::size_t kept = c.keptFrames == 0 ? frames.size() : c.keptFrames;
        const std::vector<std::uint8_t> expected = Bytes(stream, 0, frames[kept - 1].offset + frames[kept - 1].size);
        const RunResult x = Qrb({"extract", out, "-o", path("frames.mp3")});
        ASSERT_EQ(x.exitCode, 0) << x.err;
        EXPECT_EQ(ReadFileBytes(path("frames.mp3")), expected);

        const json j = infoJson(out);
        EXPECT_EQ(j["sampleRate"], cleanInfo["sampleRate"]);
        EXPECT_EQ(j["channels"], cleanInfo["channels"]);
        EXPECT_EQ(j["headerLength"], 320 + 36 * c.anchorTimes.size());
        EXPECT_EQ(j["mpeg"]["frames"], kept);
        ASSERT_EQ(j["anchors"].size(), c.anchorTimes.size());
        for (std::size_t i = 0; i < c.anchorTimes.size(); ++i) EXPECT_EQ(j["anchors"][i]["timeMs"], c.anchorTimes[i]);
        EXPECT_EQ(j["loopStartMs"], c.loopStart);
        EXPECT_EQ(j["loopEndMs"], c.loopEnd);
    }
}

TEST_F(ToolRepair, AFileWithoutFramesGivesOneLineAndNoOutput) {
    qrbtest::ImportQrbSpec recipe;
    recipe.sampleRate = 32000;
    recipe.data = Junk(5000);
    const std::string damaged = path("noframes.qrb");
    WriteFileBytes(damaged, qrbtest::BuildImportQrb(recipe));
    const RunResult r = Qrb({"repair", damaged, "-o", path("out.qrb")});
    ExpectOneFailureLine(r, damaged);
    EXPECT_EQ(FilesIn(dir_), std::vector<std::string>{"noframes.qrb"});
}

TEST_F(ToolRepair, ACleanFileIsWrittenAgainUnchanged) {
    const std::string clean = encodedWithCues();
    const RunResult r = Qrb({"repair", clean, "-o", path("again.qrb")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, clean + ": nothing to repair\n");
    EXPECT_EQ(ReadFileBytes(path("again.qrb")), ReadFileBytes(clean));
}

// Encoded files, which begin with an info frame: cut inside the last frame,
// with junk between frames, or with a wrong checksum in the info frame's tag.
enum class EncodedHarm { Cut, Junk, TagChecksum };

struct EncodedDamage {
    const char* name;
    std::uint32_t rate, kbps;
    int channels;
    const char* seconds;
    bool byLame;            // encoded by lame and wrapped, else by qrb encode
    EncodedHarm harm;
    const char* infoLine;   // what the line on the info frame says; nullptr for no line
    bool soundShortened;    // the lost frame held some of the sound
};

const EncodedDamage kEncodedDamages[] = {
    {"cut, MPEG-1 stereo", 44100, 128, 2, "0.6", false, EncodedHarm::Cut, "frame count 24 is now 23", true},
    // A last frame that holds only padding: the sound ends where it did.
    {"cut, a last frame of padding", 44100, 128, 2, "0.5487529", false, EncodedHarm::Cut,
     "encoder padding 1720 is now 568", false},
    {"cut, MPEG-2 mono", 22050, 32, 1, "0.6", false, EncodedHarm::Cut, "frame count", true},
    // The info frame at a bit rate of its own, the sound's frames being too small for it.
    {"cut, MPEG-2.5 at 8 kbit/s", 8000, 8, 1, "0.6", false, EncodedHarm::Cut, "frame count", true},
    {"cut, encoded by lame", 44100, 128, 2, "0.6", true, EncodedHarm::Cut, "music length", true},
    {"junk between frames", 44100, 128, 2, "0.6", false, EncodedHarm::Junk, nullptr, false},
    {"a wrong tag checksum", 44100, 128, 2, "0.6", true, EncodedHarm::TagChecksum, "tag checksum is written true",
     false},
};

// Where the LAME tag's checksum of the tag lies behind the "Info" tag that
// qrb encode and lame write (flags, frames, bytes, table of contents and
// quality, then 34 bytes of the LAME tag).
constexpr std::size_t kTagChecksumAfterInfo = 4 + 4 + 4 + 4 + 100 + 4 + 34;
// The tag follows the frame header and side information.
constexpr std::size_t kInfoTagSearchBytes = 64;

// LAME's CRC-16 (polynomial 0x8005, reflected) of the frame up to the tag's checksum.
std::uint16_t TagChecksum(const std::vector<std::uint8_t>& frame, std::size_t at) {
    std::uint16_t crc = 0;
    for (std::size_t i = 0; i < at; ++i) {
        crc ^= frame[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) != 0 ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

std::size_t TagChecksumAt(const std::vector<std::uint8_t>& data) {
    const std::size_t searched = std::min<std::size_t>(data.size(), kInfoTagSearchBytes);
    const std::string text(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(searched));
    const std::size_t info = text.find("Info");
    return info == std::string::npos ? 0 : info + kTagChecksumAfterInfo;
}

// libmpg123's decoder delay, which its gapless decoding adds to the encoder's.
constexpr std::uint64_t kDecoderDelay = 529;
// The generator's bursts last 40 ms: one that starts this long before the end reaches it.
constexpr double kLastBurstSeconds = 0.03;

class RepairEncoded : public ToolTest {
protected:
    // The audio frames (after the info frame) as ffprobe lists them.
    std::vector<Frame> probed(const std::string& mp3) {
        const RunResult r = qrbtooltest::Run(
            QRB_FFPROBE, {"-v", "error", "-select_streams", "a:0", "-show_entries", "packet=pos,size", "-of", "json", mp3});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::vector<Frame> frames;
        const json listed = json::parse(r.out);
        for (const json& p : listed["packets"])
            frames.push_back(Frame{static_cast<std::uint32_t>(std::stoul(p["pos"].get<std::string>())),
                                   static_cast<std::uint32_t>(std::stoul(p["size"].get<std::string>()))});
        return frames;
    }
    std::vector<std::uint8_t> extracted(const std::string& qrb, const std::string& mp3) {
        const RunResult x = Qrb({"extract", qrb, "-o", path(mp3)});
        EXPECT_EQ(x.exitCode, 0) << x.err;
        return ReadFileBytes(path(mp3));
    }
    WavFile decoded(const std::string& qrb, const std::string& wav) {
        const RunResult d = Qrb({"decode", qrb, "-o", path(wav)});
        EXPECT_EQ(d.exitCode, 0) << d.err;
        return ReadWav(path(wav));
    }
};

TEST_F(RepairEncoded, TheInfoFrameCountsTheFramesKeptAndTheSoundPlaysAsMpg123PlaysIt) {
    for (const EncodedDamage& c : kEncodedDamages) {
        SCOPED_TRACE(c.name);
        const std::string rate = std::to_string(c.rate);
        // Noise bursts, the last one running to the end, where the cut falls.
        const auto last = static_cast<std::uint32_t>((std::stod(c.seconds) - kLastBurstSeconds) * c.rate);
        const std::string wav =
            makeSound("bursts.wav", {"--rate", rate, "--channels", std::to_string(c.channels), "--seconds", c.seconds,
                                     "--bursts", "1", "--cue", std::to_string(c.rate / 8) + ":first", "--cue",
                                     std::to_string(last) + ":last"});
        const std::string clean = path("clean.qrb");
        if (c.byLame) {
            const RunResult l =
                qrbtooltest::Run(QRB_LAME, {"--quiet", "-b", std::to_string(c.kbps), wav, path("lame.mp3")});
            ASSERT_EQ(l.exitCode, 0) << l.err;
            ASSERT_EQ(Qrb({"wrap", path("lame.mp3"), "-o", clean}).exitCode, 0);
        } else {
            const RunResult e = Qrb({"encode", wav, "-o", clean, "--rate", rate, "--bitrate", std::to_string(c.kbps)});
            ASSERT_EQ(e.exitCode, 0) << e.err;
        }
        const std::vector<std::uint8_t> data = extracted(clean, "clean.mp3");
        const std::vector<Frame> frames = probed(path("clean.mp3"));
        ASSERT_GT(frames.size(), 10u);
        const std::vector<std::uint8_t> file = ReadFileBytes(clean);
        const std::size_t dataOffset = file.size() - data.size();
        const std::size_t checksumAt = TagChecksumAt(data);
        ASSERT_NE(checksumAt, 0u);
        EXPECT_EQ(TagChecksum(data, checksumAt), data[checksumAt] << 8 | data[checksumAt + 1]);
        std::vector<std::uint8_t> damaged(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(dataOffset));
        const bool cut = c.harm == EncodedHarm::Cut;
        if (cut) {
            Append(damaged, Bytes(data, 0, frames.back().offset + frames.back().size / 2));
        } else if (c.harm == EncodedHarm::Junk) {
            Append(damaged, Bytes(data, 0, frames[5].offset));
            Append(damaged, Junk(40));
            Append(damaged, Bytes(data, frames[5].offset, data.size()));
        } else {
            Append(damaged, data);
            damaged[dataOffset + checksumAt] ^= 0xFF;
        }
        const std::string broken = path("broken.qrb");
        WriteFileBytes(broken, damaged);
        // Verify does not judge the tag's checksum.
        if (c.harm != EncodedHarm::TagChecksum) {
            EXPECT_NE(Qrb({"verify", broken}).exitCode, 0);
        }

        const std::string out = path("repaired.qrb");
        const RunResult r = Qrb({"repair", broken, "-o", out});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        if (c.infoLine != nullptr) {
            EXPECT_NE(r.out.find(broken + ": the info frame's "), std::string::npos) << r.out;
            EXPECT_NE(r.out.find(c.infoLine), std::string::npos) << r.out;
        } else {
            EXPECT_EQ(r.out.find("info frame"), std::string::npos) << r.out;
        }
        const RunResult v = Qrb({"verify", out});
        EXPECT_EQ(v.exitCode, 0) << v.out;

        // The audio frames kept byte for byte, after the info frame.
        const std::vector<std::uint8_t> kept = extracted(out, "repaired.mp3");
        const std::vector<Frame> keptFrames = probed(path("repaired.mp3"));
        const std::vector<Frame> expected(frames.begin(), frames.end() - (cut ? 1 : 0));
        ASSERT_EQ(keptFrames.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(keptFrames[i].offset, expected[i].offset) << i;
            EXPECT_EQ(keptFrames[i].size, expected[i].size) << i;
        }
        const std::size_t end = expected.back().offset + expected.back().size;
        ASSERT_EQ(kept.size(), end);
        EXPECT_EQ(Bytes(kept, frames[0].offset, end), Bytes(data, frames[0].offset, end));
        if (!cut) {
            EXPECT_EQ(kept, data) << "the info frame stays byte for byte, or comes back as it was";
        }
        EXPECT_EQ(TagChecksum(kept, checksumAt), kept[checksumAt] << 8 | kept[checksumAt + 1]);

        // The sound as mpg123 -w plays the repaired frames, and the source's up to where it ends.
        const WavFile ours = decoded(out, "repaired.wav");
        const RunResult m = qrbtooltest::Run(QRB_MPG123, {"-q", "-w", path("mpg123.wav"), path("repaired.mp3")});
        ASSERT_EQ(m.exitCode, 0) << m.err;
        const WavFile theirs = ReadWav(path("mpg123.wav"));
        EXPECT_EQ(FirstDifference(ours.samples, theirs.samples), -1);
        EXPECT_EQ(ours.frames(), infoJson(out)["frameCount"].get<std::uint64_t>());
        const WavFile whole = decoded(clean, "clean.wav");
        if (c.soundShortened) {
            // Every sample the kept frames decode to after the encoder's and libmpg123's delay.
            const std::uint64_t perFrame = c.rate >= 32000 ? 1152 : 576;
            const std::uint64_t delay = infoJson(out)["mpeg"]["infoFrame"]["encoderDelay"].get<std::uint64_t>();
            EXPECT_EQ(ours.frames(), keptFrames.size() * perFrame - delay - kDecoderDelay);
            EXPECT_LT(ours.frames(), whole.frames());
        } else {
            EXPECT_EQ(ours.frames(), whole.frames());
        }
        const std::vector<std::int16_t> before(whole.samples.begin(),
                                               whole.samples.begin() + static_cast<std::ptrdiff_t>(ours.samples.size()));
        EXPECT_EQ(FirstDifference(ours.samples, before), -1);

        // Repaired once, the file is true.
        const RunResult again = Qrb({"repair", out, "-o", path("again.qrb")});
        EXPECT_EQ(again.out, out + ": nothing to repair\n");
        EXPECT_EQ(ReadFileBytes(path("again.qrb")), ReadFileBytes(out));
    }
}

}  // namespace
}  // namespace qrbtooltest
