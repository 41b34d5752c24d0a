// Bad QRB files: every command that reads them fails with exit 1 and one
// line, or gives a clean result where the file is readable; none crashes,
// hangs or trips a sanitizer, and verify flags each one whose header it
// can read.
#include <cstring>
#include <functional>
#include <random>

#include "module/format/big_endian.h"
#include "tool_fixture.h"

namespace qrbtooltest {
namespace {

// A generation-3 header with two anchors in front of `data`.
std::vector<std::uint8_t> Qrb(const std::vector<std::uint8_t>& data, std::int32_t rate = 32000,
                              std::int32_t frames = 0, std::int32_t bitRate = 128000) {
    qrbtest::ImportQrbSpec spec;
    spec.sampleRate = rate;
    spec.frameCount = frames;
    spec.bitRate = bitRate;
    spec.channels = 1;
    // Two entries of 36 bytes put the data at 324 + 72 = 396 and the second entry at 360. The
    // offsets in kBadFiles depend on there being exactly two.
    spec.anchors = {{0, "first"}, {100, "second"}};
    spec.data = data;
    return qrbtest::BuildImportQrb(spec);
}

// make gets the good file and the bare MPEG stream, both const, so each bad file is a changed copy
// and the table's order does not matter.
struct BadFile {
    const char* name;
    std::function<std::vector<std::uint8_t>(const std::vector<std::uint8_t>& good, const std::vector<std::uint8_t>& mp3)>
        make;
};

// A length past the end gives the whole input, so b.begin() + n never leaves the vector.
std::vector<std::uint8_t> Cut(const std::vector<std::uint8_t>& b, std::size_t n) {
    return std::vector<std::uint8_t>(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(std::min(n, b.size())));
}
// Works on its own copy, which lets calls nest to change two fields. The four bytes from `at` on
// must lie inside b, as nothing checks it.
std::vector<std::uint8_t> With32(std::vector<std::uint8_t> b, std::size_t at, std::uint32_t v) {
    StoreBe32(b.data() + at, v);
    return b;
}
std::vector<std::uint8_t> With16(std::vector<std::uint8_t> b, std::size_t at, std::uint16_t v) {
    StoreBe16(b.data() + at, v);
    return b;
}

// The patched offsets are those of the big-endian header: 0 header length, 4 version, 8 rate, 12
// bit rate, 20 frame count, 24 and 28 loop, 32 bytes per sample, 34 channels, 36 tag, 320 anchor
// count. The data starts 4 bytes past the header length, so 0xFFFFFFFE + 4 wraps to 2 in 32 bits,
// while 0xFFFFFFF0 + 4 stays huge. A length of 320 puts the data at 324, on top of the anchor
// table.
const BadFile kBadFiles[] = {
    {"empty", [](auto&, auto&) { return std::vector<std::uint8_t>{}; }},
    {"cut-in-header-length", [](auto& g, auto&) { return Cut(g, 3); }},
    {"cut-after-20", [](auto& g, auto&) { return Cut(g, 20); }},
    {"cut-before-tag", [](auto& g, auto&) { return Cut(g, 36); }},
    {"cut-in-tag", [](auto& g, auto&) { return Cut(g, 38); }},
    {"cut-in-notice", [](auto& g, auto&) { return Cut(g, 200); }},
    {"cut-in-anchor-count", [](auto& g, auto&) { return Cut(g, 322); }},
    {"cut-in-anchor-table", [](auto& g, auto&) { return Cut(g, 324 + 40); }},
    {"wrong-tag", [](auto& g, auto&) { auto b = g; std::memcpy(&b[36], "ZOTX", 4); return b; }},
    {"reversed-tag", [](auto& g, auto&) { auto b = g; std::memcpy(&b[36], "HTOZ", 4); return b; }},
    {"old-generation-wrong-length", [](auto& g, auto&) { return With32(With32(g, 4, 2), 0, 40); }},
    {"header-length-past-end", [](auto& g, auto&) { return With32(g, 0, static_cast<std::uint32_t>(g.size()) + 100); }},
    {"header-length-huge", [](auto& g, auto&) { return With32(g, 0, 0xFFFFFFF0u); }},
    {"header-length-wraps", [](auto& g, auto&) { return With32(g, 0, 0xFFFFFFFEu); }},
    {"header-length-against-anchors", [](auto& g, auto&) { return With32(g, 0, 320); }},
    {"anchor-count-huge", [](auto& g, auto&) { return With32(g, 320, 0x7FFFFFFFu); }},
    {"zero-rate", [](auto& g, auto&) { return With32(g, 8, 0); }},
    {"negative-rate", [](auto& g, auto&) { return With32(g, 8, 0xFFFF0000u); }},
    {"zero-frame-count", [](auto& g, auto&) { return With32(g, 20, 0); }},
    {"negative-frame-count", [](auto& g, auto&) { return With32(g, 20, 0x80000000u); }},
    {"frame-count-huge", [](auto& g, auto&) { return With32(g, 20, 0x7FFFFFFFu); }},
    {"zero-channels", [](auto& g, auto&) { return With16(g, 34, 0); }},
    {"negative-channels", [](auto& g, auto&) { return With16(g, 34, 0xFFFF); }},
    {"negative-bytes-per-sample", [](auto& g, auto&) { return With16(g, 32, 0x8000); }},
    {"negative-bit-rate", [](auto& g, auto&) { return With32(g, 12, 0xFFFFFFFFu); }},
    {"anchor-past-the-end", [](auto& g, auto&) { return With32(g, 360, 0x7FFFFFFFu); }},
    {"loop-past-the-end", [](auto& g, auto&) { return With32(With32(g, 24, 10), 28, 99999999u); }},
    {"no-data", [](auto& g, auto&) { return Cut(g, 324 + 72); }},
    {"random-bytes",
     [](auto&, auto&) {
         // The standard fixes the output of mt19937 for a seed, so a failure here comes back with
         // the same 5000 bytes.
         std::mt19937 rng(7);
         std::vector<std::uint8_t> b(5000);
         for (auto& x : b) x = static_cast<std::uint8_t>(rng());
         return b;
     }},
    {"mp3-not-qrb", [](auto&, auto& mp3) { return mp3; }},
    {"junk-data", [](auto&, auto&) { return Qrb(std::vector<std::uint8_t>(3000, 0x42)); }},
    {"dense-false-syncs",
     [](auto&, auto&) {
         // 6000 x 3 = 18000 bytes that offer a search for frames a place to start at every third
         // byte.
         std::vector<std::uint8_t> data;
         for (int i = 0; i < 6000; ++i) data.insert(data.end(), {0xFF, 0xFB, 0x90});
         return Qrb(data, 44100, 1000);
     }},
    {"junk-between-frames",
     [](auto& g, auto&) {
         auto b = g;
         // Goes in 1000 bytes into the data, so the header and the anchors stay valid and only the
         // frame sequence is disturbed.
         b.insert(b.begin() + 324 + 72 + 1000, 37, 0x00);
         return b;
     }},
};

class ToolBadFiles : public ToolTest {};

TEST_F(ToolBadFiles, EveryCommandFailsInOneLineOrGivesACleanResultAndVerifyFlagsThem) {
    const std::vector<std::uint8_t> mp3 = ReadFileBytes(vector("l2-fl13.bit"));
    // A readable file around real frames: the anchors lie within the sound.
    const std::vector<std::uint8_t> good = Qrb(mp3, 32000, 56448, 32000);
    WriteFileBytes(path("good.qrb"), good);
    // The qualified name reaches the tool runner, as plain Qrb finds the file builder above. This
    // file has to verify clean, or the failures below would say nothing about the damage done to
    // it.
    const RunResult clean = ::qrbtooltest::Qrb({"verify", path("good.qrb")});
    ASSERT_EQ(clean.exitCode, 0) << clean.out;

    for (const BadFile& bad : kBadFiles) {
        SCOPED_TRACE(bad.name);
        const std::string file = path(std::string(bad.name) + ".qrb");
        const std::vector<std::uint8_t> bytes = bad.make(good, mp3);
        WriteFileBytes(file, bytes);
        const std::vector<std::vector<std::string>> commands = {
            {"info", file},
            {"info", "--json", "--frames", file},
            {"decode", file, "-o", path("out.wav")},
            {"extract", file, "-o", path("out.data")},
            {"plot", file, "-o", path("out.png"), "--width", "200"},
        };
        for (const auto& args : commands) {
            SCOPED_TRACE(args[0]);
            const RunResult r = ::qrbtooltest::Qrb(args);
            // Both codes pass because some damage, such as a loop past the end, need not stop a
            // command from doing its work.
            ASSERT_TRUE(r.exitCode == 0 || r.exitCode == 1) << r.exitCode << " " << r.err;
            if (r.exitCode == 1) {
                ExpectOneFailureLine(r, file);
            }
            if (args[0] == "info" && r.exitCode == 0 && args[1] == "--json") {
                EXPECT_FALSE(nlohmann::json::parse(r.out, nullptr, false).is_discarded());
            }
        }
        const RunResult v = ::qrbtooltest::Qrb({"verify", file});
        // Verify is held to more than the other commands: it has to fail even for files that info
        // or decode can use.
        EXPECT_EQ(v.exitCode, 1) << v.out << v.err;
        // Findings go to stdout and a file that cannot be read to stderr, so either one may be
        // empty but not both.
        EXPECT_FALSE(v.out.empty() && v.err.empty());
        for (const std::string& line : Lines(v.out)) EXPECT_EQ(line.rfind(file + ": ", 0), 0u) << line;
        EXPECT_EQ(ReadFileBytes(file), bytes);
    }
}

}  // namespace
}  // namespace qrbtooltest
