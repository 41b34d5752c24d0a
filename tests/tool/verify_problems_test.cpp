// qrb verify on files whose header says what their frames do not, or whose
// numbers are no sound's: each problem in its own line, in the order verify
// checks them, exit 1, the file left as it was; the same file with the
// header told true passes.
#include <functional>

#include "tool_fixture.h"

namespace qrbtooltest {
namespace {

// The frames of the 32 kHz mono Layer II conformance stream: 49 frames of
// 144 bytes at 32 kbit/s, 56,448 sample frames (1,764 ms).
constexpr const char* kStream = "l2-fl13.bit";
// At 32 kbit/s one frame lasts 144 * 8 / 32000 s = 36 ms, which is 1,152 sample frames. The cases
// below use multiples of this size as offsets, so that inserted bytes land exactly between two
// frames.
constexpr std::size_t kFrameBytes = 144;

// One way to spoil the true file. change alters the fields before the file is built; edit alters
// the finished bytes, for damage the builder's fields do not express, such as a wrong tag or a
// file cut inside its header. problems is the whole expected output in order, so a case must also
// list the lines that follow from its main fault.
struct ProblemCase {
    const char* name;
    std::function<void(qrbtest::ImportQrbSpec&)> change;
    std::vector<std::string> problems;  // verify's lines after "FILE: "
    std::function<void(std::vector<std::uint8_t>&)> edit = {};  // of the file's bytes, when given
};

// Zeros can not be taken for a frame, because an MPEG audio frame header starts with eleven
// 1-bits.
std::vector<std::uint8_t> Zeros(std::size_t n) { return std::vector<std::uint8_t>(n, 0); }

// at must not exceed data.size(); at equal to the size appends.
void InsertAt(std::vector<std::uint8_t>& data, std::size_t at, const std::vector<std::uint8_t>& bytes) {
    data.insert(data.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin(), bytes.end());
}

// A frame counts where the next one begins: one followed by bytes that are
// not frames is one of them, and so is a cut one.
constexpr const char* kOneFrameLess = "frameCount is 56448 but the frames hold only 55296 sample frames";

// The numbers follow from the true file: 4 bytes, a header of 320 + 36 * 2 = 392 and 49 * 144 =
// 7056 bytes of frames make 7452. A headerLength of 428 starts the data 36 bytes late, inside the
// first frame, so 144 - 36 = 108 stray bytes come before the next frame and 48 * 1152 = 55296
// sample frames remain. At 400000 Hz the sound lasts 56448 / 400000 s = 141 ms, which puts the
// anchor at 1000 ms outside. A position equal to the end, 1764 ms, is still accepted.
const ProblemCase kProblems[] = {
    {"a sample rate no sound has", [](auto& s) { s.sampleRate = 400000; },
     {"sampleRate 400000 is not a sample rate",
      "anchor 2 (\"second\") at 1000 ms lies past the end of the sound (141 ms)",
      "sampleRate is 400000 but the frames are at 32000 Hz"}},
    {"another sample rate than the frames'", [](auto& s) { s.sampleRate = 44100; s.frameCount = 56448; },
     {"sampleRate is 44100 but the frames are at 32000 Hz"}},
    {"no bit rate", [](auto& s) { s.bitRate = 0; }, {"bitRate 0 is not a bit rate"}},
    {"another bit rate than the frames'", [](auto& s) { s.bitRate = 64000; },
     {"bitRate is 64000 but the frames run at 32 kbit/s"}},
    {"a sample size no sound has", [](auto& s) { s.bytesPerSample = 5; }, {"bytesPerSample 5 is not a sample size"}},
    {"stereo for mono frames", [](auto& s) { s.channels = 2; }, {"channels is 2 but the frames have 1"}},
    {"more samples than the frames hold", [](auto& s) { s.frameCount = 60000; },
     {"frameCount is 60000 but the frames hold only 56448 sample frames"}},
    {"far fewer samples than the frames hold", [](auto& s) { s.frameCount = 46080; },
     {"frameCount is 46080 but the frames hold 56448 sample frames"}},
    {"anchors past the end",
     [](auto& s) { s.anchors = {{0, "first"}, {1764, "at the end"}, {2000, "late"}, {3000, "later"}, {4000, "last"}}; },
     {"anchor 3 (\"late\") at 2000 ms lies past the end of the sound (1764 ms), and 2 more anchors"}},
    {"two anchors past the end", [](auto& s) { s.anchors = {{1800, "late"}, {1900, "later"}}; },
     {"anchor 1 (\"late\") at 1800 ms lies past the end of the sound (1764 ms), and 1 more anchor"}},
    {"one anchor past the end", [](auto& s) { s.anchors = {{1765, "just after"}}; },
     {"anchor 1 (\"just after\") at 1765 ms lies past the end of the sound (1764 ms)"}},
    {"a loop past the end", [](auto& s) { s.loopStartMs = 1800; s.loopEndMs = 1900; },
     {"loopStartMs 1800 lies past the end of the sound (1764 ms)",
      "loopEndMs 1900 lies past the end of the sound (1764 ms)"}},
    {"bytes before the first frame", [](auto& s) { InsertAt(s.data, 0, Zeros(10)); },
     {"10 bytes before the first frame are not frames"}},
    {"bytes after the last frame", [](auto& s) { InsertAt(s.data, s.data.size(), Zeros(10)); },
     {"10 bytes after the last frame are not frames"}},
    {"one run between frames", [](auto& s) { InsertAt(s.data, 10 * kFrameBytes, Zeros(7)); },
     {"1 run of bytes between frames is not frames"}},
    {"two runs between frames",
     [](auto& s) {
         // The later place comes first: inserting at frame 10 before this would move frame 20 by 7
         // bytes, and these zeros would then split a frame instead of lying between two.
         InsertAt(s.data, 20 * kFrameBytes, Zeros(5));
         InsertAt(s.data, 10 * kFrameBytes, Zeros(7));
     },
     {"2 runs of bytes between frames are not frames"}},
    {"a cut last frame", [](auto& s) { s.data.resize(s.data.size() - 44); },
     {"the last frame, at data offset 6912, is cut: 100 of its 144 bytes are there", kOneFrameLess}},
    {"no data", [](auto& s) { s.data.clear(); }, {"there is no data"}},
    {"no frames", [](auto& s) { s.data.assign(3000, 0x42); }, {"the data holds no MPEG audio frames"}},
    {"only a cut frame", [](auto& s) { s.data.resize(100); },
     {"the data holds no whole MPEG audio frame, only a cut one",
      "the last frame, at data offset 0, is cut: 100 of its 144 bytes are there"}},
    {"more anchors counted than the file holds", [](auto& s) { s.anchorCount = 40; s.data.clear(); },
     {"headerLength is 392 but 40 anchors need 1760",
      "the file ends inside the anchor table: 38 of 40 anchors are missing", "there is no data",
      "the module does not import it (kResEndOfData)"}},
    {"a header length that is not the anchors'", [](auto& s) { s.headerLength = 320 + 36 * 3; },
     {"headerLength is 428 but 2 anchors need 392", "108 bytes before the first frame are not frames",
      kOneFrameLess}},
    {"data past the end", [](auto& s) { s.headerLength = 100000; },
     {"headerLength is 100000 but 2 anchors need 392",
      "the data would start at byte 100004, past the end of the file (7452 bytes)",
      "the module does not import it (kResEndOfData)"}},
    {"an old generation's header of another length", [](auto& s) { s.version = 2; s.headerLength = 40; },
     {"headerLength is 40 but an old-generation header needs 36", "140 bytes before the first frame are not frames",
      kOneFrameLess, "the module does not import it (kResInvalidFile)"}},
    {"another tag", [](auto&) {}, {"the tag at byte 36 is not \"ZOTH\"", "the module does not import it (kResInvalidFile)"},
     [](std::vector<std::uint8_t>& b) { b[36] = 'X'; }},
    {"cut in the loop points", [](auto&) {},
     {"the file ends inside the header, at loopStartMs (27 bytes)", "the module does not import it (kResEndOfData)"},
     [](std::vector<std::uint8_t>& b) { b.resize(27); }},
};

class VerifyProblems : public ToolTest {
protected:
    // Returns a fresh spec on each call, so a change made for one case can not reach the next. The
    // fields agree with the stream: 56448 sample frames at 32000 Hz are 1764 ms, and both anchors
    // lie inside that.
    qrbtest::ImportQrbSpec trueSpec() const {
        qrbtest::ImportQrbSpec spec;
        spec.sampleRate = 32000;
        spec.bitRate = 32000;
        spec.frameCount = 56448;
        spec.channels = 1;
        spec.anchors = {{0, "first"}, {1000, "second"}};
        spec.data = ReadFileBytes(vector(kStream));
        return spec;
    }
};

// The unspoiled file goes first as a control. Each case then differs from it only by its own
// change or edit, so the reported lines can be put down to that alone.
TEST_F(VerifyProblems, EachUntrueFieldIsOneLineAndTheFileStaysAsItWas) {
    const std::string good = path("good.qrb");
    WriteFileBytes(good, qrbtest::BuildImportQrb(trueSpec()));
    const RunResult clean = Qrb({"verify", good});
    // This one is fatal: if the true file did not pass, every case built from it would report
    // extra problems.
    ASSERT_EQ(clean.exitCode, 0) << clean.out << clean.err;
    EXPECT_EQ(clean.out, good + ": ok\n");
    for (const ProblemCase& c : kProblems) {
        SCOPED_TRACE(c.name);
        qrbtest::ImportQrbSpec spec = trueSpec();
        // The order matters: change works on the fields that BuildImportQrb turns into bytes, and
        // edit needs those finished bytes.
        c.change(spec);
        const std::string file = path("bad.qrb");
        std::vector<std::uint8_t> bytes = qrbtest::BuildImportQrb(spec);
        // Most cases leave edit empty, and calling an empty std::function throws.
        if (c.edit) c.edit(bytes);
        WriteFileBytes(file, bytes);
        const RunResult r = Qrb({"verify", file});
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        std::vector<std::string> want;
        for (const std::string& p : c.problems) want.push_back(file + ": " + p);
        // Comparing the whole list makes a missing, extra or reordered line fail, not only a
        // wrongly worded one.
        EXPECT_EQ(Lines(r.out), want);
        EXPECT_TRUE(r.err.empty()) << r.err;
        // bytes is the copy written before the run, so this shows that verify did not repair or
        // rewrite the file.
        EXPECT_EQ(ReadFileBytes(file), bytes);
    }
}

}  // namespace
}  // namespace qrbtooltest
