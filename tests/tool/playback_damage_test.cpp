// decode, plot and encode of a QRB file whose data holds junk: inside it
// (zero bytes inserted, random bytes spliced between frames) and after the
// last frame. The frames libmpg123 decodes come out exactly as mpg123 -w
// gives them from the same bytes, and one line names the bytes passed over;
// frames that truly change their format part-way are refused in words.
#include <random>

#include "tool_fixture.h"

namespace qrbtooltest {
namespace {

// Bytes that hold no frame sync (no 0xFF), so that they can only be junk.
std::vector<std::uint8_t> Junk(std::size_t size, unsigned seed) {
    // The seed is fixed by each caller, so a failing case can be run again with the same bytes.
    std::mt19937 random(seed);
    // The distribution draws int because the standard does not allow it a byte-sized type; both
    // bounds are inclusive, so 0xFE is the largest value that can come out.
    std::uniform_int_distribution<int> byte(0, 0xFE);
    std::vector<std::uint8_t> out(size);
    for (std::uint8_t& b : out) b = static_cast<std::uint8_t>(byte(random));
    return out;
}

// Bytes put into the data before the frame of that index (the frame count:
// after the last frame).
struct Splice {
    // An index into frameOffsets_; any value at or past its size means the end of the file.
    std::size_t beforeFrame;
    std::vector<std::uint8_t> bytes;
};

// One damaged file and the words expected for it. In a piece of said, "@0" stands for the data
// offset where the first splice landed and "@1" for the second; the test fills in the numbers,
// since they depend on the encoded frames.
struct DamageCase {
    const char* name;
    // In ascending order of beforeFrame, because spliced() copies the clean file in one forward
    // pass.
    std::vector<Splice> splices;
    // What the one line says, each piece in it.
    std::vector<std::string> said;
};

// Encodes one clean file before each test and keeps its bytes and frame offsets, so that spliced()
// can put junk exactly on a frame boundary.
class PlaybackThroughDamage : public ToolTest {
protected:
    void SetUp() override {
        ToolTest::SetUp();
        const std::string wav =
            makeSound("bursts.wav", {"--rate", "22050", "--channels", "2", "--seconds", "2", "--bursts", "1"});
        clean_ = path("clean.qrb");
        const RunResult e = Qrb({"encode", wav, "-o", clean_, "--rate", "22050"});
        ASSERT_EQ(e.exitCode, 0) << e.err;
        const nlohmann::json info = infoJson(clean_, true);
        dataOffset_ = info["dataOffset"].get<std::size_t>();
        for (const nlohmann::json& f : info["frames"]) frameOffsets_.push_back(f["offset"].get<std::size_t>());
        bytes_ = ReadFileBytes(clean_);
    }
    // The clean file with the splices made; the data offsets where each lands.
    std::string spliced(const std::string& name, const std::vector<Splice>& splices, std::vector<std::size_t>& at) {
        // Everything before the data is copied unchanged; nothing in it is adjusted for the bytes
        // added later.
        std::vector<std::uint8_t> out(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(dataOffset_));
        std::size_t from = dataOffset_;
        for (const Splice& s : splices) {
            // Frame offsets count from the start of the data, so dataOffset_ turns them into file
            // positions. The frame count has no offset of its own and maps to the end of the file.
            const std::size_t to = s.beforeFrame < frameOffsets_.size() ? dataOffset_ + frameOffsets_[s.beforeFrame]
                                                                        : bytes_.size();
            out.insert(out.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(from),
                       bytes_.begin() + static_cast<std::ptrdiff_t>(to));
            // Taken before the junk goes in, and measured in the damaged file, so earlier splices
            // count: with 300 bytes before frame 20 and 57 before frame 33, the second offset is
            // frameOffsets_[33] + 300. Offsets are appended, so the caller passes an empty vector.
            at.push_back(out.size() - dataOffset_);
            out.insert(out.end(), s.bytes.begin(), s.bytes.end());
            // The next copy resumes at this frame; a later splice with a smaller index would give
            // a reversed range.
            from = to;
        }
        // The rest of the clean file, which is empty when the last splice stands at its end.
        out.insert(out.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(from), bytes_.end());
        WriteFileBytes(path(name), out);
        return path(name);
    }
    // The reference decode: extract takes the MP3 stream out of the QRB file and mpg123 writes it
    // as WAV. The checks are EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    WavFile mpg123Of(const std::string& qrb, const std::string& name) {
        const RunResult x = Qrb({"extract", qrb, "-o", path(name + ".mp3")});
        EXPECT_EQ(x.exitCode, 0) << x.err;
        const RunResult r = qrbtooltest::Run(QRB_MPG123, {"-q", "-w", path(name + ".wav"), path(name + ".mp3")});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return ReadWav(path(name + ".wav"));
    }

    std::string clean_;
    std::size_t dataOffset_ = 0;
    std::vector<std::size_t> frameOffsets_;
    std::vector<std::uint8_t> bytes_;
};

TEST_F(PlaybackThroughDamage, DecodeGivesWhatMpg123GivesFromTheSameBytesAndNamesWhatItPassedOver) {
    const std::size_t frames = frameOffsets_.size();
    // The cases splice at frames up to 33; in a shorter file such an index would fall through to
    // the end and test trailing junk instead.
    ASSERT_GT(frames, 40u);
    // The length of trailing junk decides the wording: 700 bytes are reported as passed over after
    // the last frame, while 2000 and 3000 are reported as not played.
    const DamageCase cases[] = {
        {"zero bytes inserted", {{10, std::vector<std::uint8_t>(100, 0)}}, {"100 bytes at data offset @0"}},
        {"random junk spliced between frames",
         {{20, Junk(300, 1)}, {33, Junk(57, 2)}},
         {"300 bytes at data offset @0", "57 bytes at data offset @1"}},
        {"junk after the last frame",
         {{frames, Junk(3000, 3)}},
         {"decoding stopped at data offset @0", "the 3000 bytes from there were not played"}},
        {"junk after the last frame within the resync limit", {{frames, Junk(700, 4)}}, {"700 bytes after the last frame"}},
        {"junk inside and after",
         {{5, std::vector<std::uint8_t>(40, 0)}, {frames, Junk(2000, 5)}},
         {"40 bytes at data offset @0", "the 2000 bytes from there were not played"}},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::size_t> at;
        const std::string damaged = spliced("damaged.qrb", c.splices, at);
        const RunResult r = Qrb({"decode", damaged, "-o", path("ours.wav")});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::vector<std::string> lines = Lines(r.err);
        // One line even where two places are damaged, so the pieces of a case are all looked for
        // in lines[0].
        ASSERT_EQ(lines.size(), 1u) << r.err;
        EXPECT_EQ(lines[0].rfind("qrb: " + damaged + ": ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find("qrb repair removes them"), std::string::npos) << lines[0];
        // A copy, since the marks are replaced in it and the case is const.
        for (std::string piece : c.said) {
            for (std::size_t i = 0; i < at.size(); ++i) {
                // For the second splice, "57 bytes at data offset @1" becomes the same text with
                // at[1] in place of "@1". A piece without the mark is left as it is.
                const std::string mark = "@" + std::to_string(i);
                const std::size_t m = piece.find(mark);
                if (m != std::string::npos) piece.replace(m, mark.size(), std::to_string(at[i]));
            }
            EXPECT_NE(lines[0].find(piece), std::string::npos) << piece << " in " << lines[0];
        }
        const WavFile ours = ReadWav(path("ours.wav"));
        const WavFile theirs = mpg123Of(damaged, "theirs");
        // Compared apart from the samples, so that a differing length is reported as such.
        EXPECT_EQ(ours.frames(), theirs.frames());
        EXPECT_EQ(FirstDifference(ours.samples, theirs.samples), -1) << "against mpg123 -w";
    }
}

TEST_F(PlaybackThroughDamage, PlotAndEncodeSayWhatTheyPassedOverOnce) {
    std::vector<std::size_t> at;
    const std::string damaged = spliced("damaged.qrb", {{12, std::vector<std::uint8_t>(100, 0)}}, at);
    // With a single splice this is the offset of frame 12 in the clean data, as nothing was
    // inserted before it.
    const std::string said = "100 bytes at data offset " + std::to_string(at[0]);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"plot", damaged, "-o", path("d.png")},
          std::vector<std::string>{"encode", damaged, "-o", path("again.qrb")}}) {
        SCOPED_TRACE(args[0]);
        const RunResult r = Qrb(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::vector<std::string> lines = Lines(r.err);
        // A command that reported the same damage twice would fail here.
        ASSERT_EQ(lines.size(), 1u) << r.err;
        EXPECT_NE(lines[0].find(said), std::string::npos) << lines[0];
    }
    // The clean file says nothing.
    const RunResult r = Qrb({"decode", clean_, "-o", path("clean.wav")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

TEST_F(PlaybackThroughDamage, AFormatChangePartWayIsRefusedInWords) {
    qrbtest::ImportQrbSpec spec = jointStreamSpec();
    // Copied before the second stream is appended, because its size is the data offset where the
    // format changes and the message must name that offset.
    const std::vector<std::uint8_t> first = spec.data;
    const std::vector<std::uint8_t> second = ReadFileBytes(std::string(QRB_TEST_MPEG) + "/m1_44100_mono.mp3");
    spec.data.insert(spec.data.end(), second.begin(), second.end());
    WriteFileBytes(path("changed.qrb"), qrbtest::BuildImportQrb(spec));
    const RunResult r = Qrb({"decode", path("changed.qrb"), "-o", path("changed.wav")});
    ExpectOneFailureLine(r, path("changed.qrb"));
    EXPECT_NE(r.err.find("the frames change from 22050 Hz stereo to 44100 Hz mono at data offset " +
                         std::to_string(first.size())),
              std::string::npos)
        << r.err;
    // The first frames are decodable, yet the refusal must leave no partial WAV under the target's
    // name.
    EXPECT_FALSE(Exists(path("changed.wav")));
}

}  // namespace
}  // namespace qrbtooltest
