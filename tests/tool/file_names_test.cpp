// File names beyond ASCII, as any script holds them: every command reads and
// writes files so named (under wine too, where nothing but the wide calls
// carries them to the system), and finds in them what it finds in others by
// reading them again itself: tags, an anchor table, junk, a FLAC cue sheet.
#include <filesystem>
#include <functional>

#include "tool_fixture.h"

namespace qrbtooltest {
namespace {

namespace fs = std::filesystem;

// The literal is cut before the e because it is a hex digit and would be read as part of the
// escape 9F. The names further down are cut for the same reason, one of them before a d.
constexpr char kLatinQrb[] = "Gr\xC3\xBC\xC3\x9F" "e caf\xC3\xA9.qrb";      // Grüße café.qrb
constexpr char kJapaneseWav[] = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.wav";  // 日本語.wav

constexpr char kLatinDamaged[] = "Gr\xC3\xBC\xC3\x9F" "e besch\xC3\xA4" "digt.qrb";  // Grüße beschädigt.qrb
constexpr char kJapaneseQrb[] = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.qrb";         // 日本語.qrb
constexpr char kJapaneseFlac[] = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.flac";       // 日本語.flac
constexpr std::size_t kId3v1Bytes = 128;
// Few enough to leave the anchor table whole, as its count is stored at offset 320. Repair can
// thus still find both anchors.
constexpr std::size_t kZeroedHeaderBytes = 64;
constexpr std::size_t kJunkBytes = 100;
constexpr std::size_t kJunkBeforeFrame = 10;

class FileNames : public ToolTest {
protected:
    // kLatinQrb, encoded from kJapaneseWav with anchors at 0 and 1 s.
    std::string encodedWithAnchors() {
        // A cue position counts sample frames, so 22050 is the anchor at 1 s.
        const std::string wav = makeSound(kJapaneseWav, {"--cue", "0:start", "--cue", "22050:caf\xC3\xA9"});
        const RunResult r = Qrb({"encode", wav, "-o", path(kLatinQrb)});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return path(kLatinQrb);
    }
};

TEST_F(FileNames, EveryCommandReadsAndWritesFilesOfSuchNames) {
    const std::string wav = makeSound(kJapaneseWav, {"--cue", "0:start"});
    const std::string qrb = path(kLatinQrb);
    RunResult r = Qrb({"encode", wav, "-o", qrb});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Info prints the path as its first line, and it must be the same UTF-8 bytes that were passed
    // in.
    EXPECT_EQ(Lines(Qrb({"info", qrb}).out).at(0), qrb);
    ASSERT_EQ((r = Qrb({"anchors", qrb, "--add", "1=caf\xC3\xA9"})).exitCode, 0) << r.err;
    const nlohmann::json j = infoJson(qrb);
    ASSERT_EQ(j["anchors"].size(), 2u) << j.dump();
    EXPECT_EQ(j["anchors"][1]["label"], "caf\xC3\xA9");

    // Each output of its own name beside the input, the input left as it was.
    const std::vector<std::uint8_t> encoded = ReadFileBytes(qrb);
    // The order of the entries matters: wrap reads the mp3 that extract has written just before,
    // and the checks after the loop pick decode and encode by their index, 0 and 1.
    const struct {
        const char* command;
        std::string input;
        // For decode, " decoded" is inserted before the last four bytes, the ".wav", so that the
        // output does not fall on the sound the test started from.
        std::string output;
    } cases[] = {
        {"decode", qrb, path(kJapaneseWav).insert(path(kJapaneseWav).size() - 4, " decoded")},
        {"encode", wav, path(kJapaneseQrb)},
        {"plot", qrb, path("Gr\xC3\xBC\xC3\x9F" "e caf\xC3\xA9.png")},
        {"plot", qrb, path("Gr\xC3\xBC\xC3\x9F" "e caf\xC3\xA9.svg")},
        {"extract", qrb, path("Gr\xC3\xBC\xC3\x9F" "e caf\xC3\xA9.mp3")},
        {"wrap", path("Gr\xC3\xBC\xC3\x9F" "e caf\xC3\xA9.mp3"), path("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E wrapped.qrb")},
        {"repair", qrb, path("Gr\xC3\xBC\xC3\x9F" "e caf\xC3\xA9 repaired.qrb")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command + (" " + c.output));
        r = Qrb({c.command, c.input, "-o", c.output});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // The names are UTF-8. On Windows a path made from a plain string would be read in the
        // system's narrow encoding, so u8path is needed to find the file.
        EXPECT_TRUE(fs::is_regular_file(fs::u8path(c.output)));
        EXPECT_GT(fs::file_size(fs::u8path(c.output)), 0u);
    }
    EXPECT_EQ((r = Qrb({"verify", qrb})).exitCode, 0) << r.out;
    // A CUE sheet of such a name, written and read back.
    const std::string sheet = path("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.cue");
    ASSERT_EQ((r = Qrb({"anchors", qrb, "--export", sheet})).exitCode, 0) << r.err;
    const std::string imported = path("Gr\xC3\xBC\xC3\x9F" "e caf\xC3\xA9 imported.qrb");
    ASSERT_EQ((r = Qrb({"anchors", qrb, "--clear", "--import", sheet, "-o", imported})).exitCode, 0) << r.err;
    // The anchors were cleared first, so the ones compared here come from the sheet; with -o the
    // input keeps its bytes, as the next check shows.
    EXPECT_EQ(infoJson(imported)["anchors"], j["anchors"]);
    EXPECT_EQ(ReadFileBytes(qrb), encoded);
    const WavFile decoded = ReadWav(cases[0].output);
    // Decode writes the labels as UTF-8, decoded from the code page.
    EXPECT_EQ(decoded.labels, (std::vector<std::string>{"start", "caf\xC3\xA9"}));
    // The sound has just the one cue. The second anchor was added to the QRB file alone, so it
    // must not appear here.
    EXPECT_EQ(infoJson(cases[1].output)["anchors"].size(), 1u);
}

// Each case damages a copy of one good file, runs a command on it and looks for the finding in
// what the command says.
TEST_F(FileNames, DamageInFilesOfSuchNamesIsFoundAsInAnyOther) {
    const std::string qrb = encodedWithAnchors();
    const nlohmann::json info = infoJson(qrb, true);
    // The frame list is indexed below, so it must be known to be long enough first.
    ASSERT_GT(info["frames"].size(), kJunkBeforeFrame) << info.dump();
    const std::size_t junkAt = info["frames"][kJunkBeforeFrame]["offset"].get<std::size_t>();
    // Frame offsets count from the start of the data, so the data's own offset is added to get the
    // place in the file. The message from decode is expected to name the offset within the data,
    // junkAt.
    const std::size_t junkInFile = info["dataOffset"].get<std::size_t>() + junkAt;
    const auto tagAtTheEnd = [](std::vector<std::uint8_t>& f) {
        const std::string mark = "TAGa title";
        f.insert(f.end(), mark.begin(), mark.end());
        // An ID3v1 tag is 128 bytes in all. The mark takes 10, and the size is read after it was
        // appended, so 118 zero bytes follow.
        f.resize(f.size() + kId3v1Bytes - mark.size(), 0);
    };
    const auto zeroedHeader = [](std::vector<std::uint8_t>& f) {
        std::fill(f.begin(), f.begin() + static_cast<std::ptrdiff_t>(kZeroedHeaderBytes), 0);
    };
    const auto junkBetweenFrames = [junkInFile](std::vector<std::uint8_t>& f) {
        f.insert(f.begin() + static_cast<std::ptrdiff_t>(junkInFile), kJunkBytes, 0);
    };
    const std::string repaired = path(kJapaneseQrb);
    const std::string decoded = path(kJapaneseWav).insert(path(kJapaneseWav).size() - 4, " decoded");
    const struct {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        const char* command;
        std::string output;  // empty: none
        int exitCode;
        std::string said;    // on either stream
    } cases[] = {
        {"an ID3v1 tag at the end", tagAtTheEnd, "verify", "", 1, "an ID3v1 tag after the last frame"},
        {"an ID3v1 tag at the end", tagAtTheEnd, "repair", repaired, 0, "left out an ID3v1 tag after the last frame"},
        {"the header's first bytes zeroed", zeroedHeader, "repair", repaired, 0,
         "kept the 2 anchors of the intact anchor table"},
        {"zero bytes between frames", junkBetweenFrames, "decode", decoded, 0,
         std::to_string(kJunkBytes) + " bytes at data offset " + std::to_string(junkAt)},
    };
    const std::vector<std::uint8_t> clean = ReadFileBytes(qrb);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", " + c.command);
        std::vector<std::uint8_t> bytes = clean;
        c.damage(bytes);
        const std::string damaged = path(kLatinDamaged);
        WriteFileBytes(damaged, bytes);
        std::vector<std::string> args{c.command, damaged};
        if (!c.output.empty()) args.insert(args.end(), {"-o", c.output});
        const RunResult r = Qrb(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
        // Both streams are searched, since verify reports its findings on stdout while other
        // commands use stderr.
        EXPECT_NE((r.out + r.err).find(c.said), std::string::npos) << r.out << r.err;
        EXPECT_EQ(ReadFileBytes(damaged), bytes);
        if (c.output.empty()) continue;
        EXPECT_TRUE(fs::is_regular_file(fs::u8path(c.output)));
        // Two of the cases repair to the same name. Without the removal, the second could pass on
        // the file left by the first.
        fs::remove(fs::u8path(c.output));
    }
}

TEST_F(FileNames, AFlacFileOfSuchANameGivesItsCueSheetsAnchors) {
    const std::string qrb = encodedWithAnchors();
    const std::string flac = path(kJapaneseFlac);
    RunResult r = Qrb({"decode", qrb, "-o", flac});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string back = path(kJapaneseQrb);
    ASSERT_EQ((r = Qrb({"encode", flac, "-o", back})).exitCode, 0) << r.err;
    const std::vector<Anchor> anchors = anchorsOf(qrb);
    // Two empty lists would compare as equal, so the count is checked before the anchors that went
    // through FLAC and back are compared.
    ASSERT_EQ(anchors.size(), 2u);
    ExpectAnchors(anchorsOf(back), anchors);
}

}  // namespace
}  // namespace qrbtooltest
