// CUE sheets as people have them: a ripper's sheet of several FILEs with
// INDEX 00 and 01, PERFORMER, FLAGS and ISRC lines; sheets in Windows-1252,
// UTF-16 with a byte order mark and UTF-8 with one; quotes in titles; an
// exact time that disagrees with its index; and FLAC files whose cue sheet
// `flac --cuesheet` wrote. Sheets that hold no track, and malformed INDEX
// lines, are refused in one line with the file untouched.
#include <filesystem>

#include "tool_fixture.h"

namespace qrbtooltest {
namespace {

using nlohmann::json;

// Anchors are compared as a position in milliseconds and a label. A sheet's mm:ss:ff time counts
// 75 frames to the second, so 15 frames are 200 ms; the expected numbers below come from that.
class CueSheets : public ToolTest {
protected:
    // The folder is emptied before the work file is made, since clearing it afterwards would
    // delete that file too. The name tone.qrb matters: one test imports a sheet that names
    // tone.flac.
    void SetUp() override {
        ToolTest::SetUp();
        for (const std::string& name : FilesIn(dir_)) std::filesystem::remove_all(path(name));
        work_ = encodedWithCues("tone.qrb");
        before_ = ReadFileBytes(work_);
    }
    std::string write(const std::string& name, const std::string& bytes) { return writeText(name, bytes); }
    // The extra options go along with the read, for labels that have to be read back under a named
    // encoding.
    std::vector<Anchor> anchors(const std::string& file, const std::vector<std::string>& extra = {}) {
        return anchorsOf(file, extra);
    }
    void expectAnchors(const std::vector<Anchor>& want) { ExpectAnchors(anchors(work_), want); }
    std::string work_;
    // The work file's bytes as SetUp left them, against which refused imports are compared.
    std::vector<std::uint8_t> before_;
};

// A literal's bytes, NULs included.
template <std::size_t N>
std::string Bytes(const char (&text)[N]) {
    // The length is given because a string built from the bare pointer would end at the first NUL.
    // N counts the literal's closing NUL, so N - 1 drops just that one: "a\0b" has N = 4 and gives
    // three bytes.
    return std::string(text, N - 1);
}

// A CD ripper's sheet: the album's lines, then each file with its tracks,
// times relative to their own file.
const char kRipperSheet[] =
    "REM GENRE Rock\r\nREM DATE 1999\r\nPERFORMER \"The Band\"\r\nTITLE \"The Album\"\r\nCATALOG 0123456789012\r\n"
    "FILE \"01 first.wav\" WAVE\r\n  TRACK 01 AUDIO\r\n    TITLE \"First\"\r\n    PERFORMER \"The Band\"\r\n"
    "    FLAGS DCP\r\n    ISRC ABCDE1234567\r\n    INDEX 01 00:00:00\r\n"
    "FILE \"C:\\Music\\tone.flac\" WAVE\r\n  TRACK 02 AUDIO\r\n    TITLE \"Second\"\r\n    SONGWRITER \"Someone\"\r\n"
    "    INDEX 00 00:00:00\r\n    INDEX 01 00:00:30\r\n  TRACK 03 AUDIO\r\n    TITLE \"Third\"\r\n    FLAGS PRE\r\n"
    "    REM COMPOSER \"x\"\r\n    INDEX 00 00:01:00\r\n    INDEX 01 00:01:15\r\n    INDEX 02 00:01:30\r\n"
    "FILE \"03 other.wav\" WAVE\r\n  TRACK 04 AUDIO\r\n    TITLE \"Fourth\"\r\n    INDEX 01 00:00:00\r\n";

// The second FILE matches tone.qrb once its Windows folder and its extension are set aside, so
// tracks 02 and 03 are wanted and those of the other two files are not.
TEST_F(CueSheets, ARippersSheetGivesTheTracksOfTheFileNamedLikeThisOne) {
    const std::string sheet = write("album.cue", kRipperSheet);
    const RunResult r = Qrb({"anchors", work_, "--import", sheet});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // INDEX 01 alone sets the position: 00:00:30 is 30/75 s, or 400 ms, and 00:01:15 is 1000 + 200
    // = 1200 ms. The INDEX 00 and INDEX 02 lines of the same tracks give no anchors.
    expectAnchors({{400, "Second"}, {1200, "Third"}});
    // A file of another name is none of the sheet's.
    const std::string other = path("other name.qrb");
    // A copy with the same contents, so the name is all that can make this import end differently.
    std::filesystem::copy_file(work_, other);
    const std::vector<std::uint8_t> otherBefore = ReadFileBytes(other);
    const RunResult refused = Qrb({"anchors", other, "--import", sheet});
    ExpectOneFailureLine(refused, sheet);
    EXPECT_NE(refused.err.find("the sheet names 3 files and none of them is \"other name\""), std::string::npos)
        << refused.err;
    EXPECT_EQ(ReadFileBytes(other), otherBefore);
}

TEST_F(CueSheets, SheetsInOtherEncodingsImportWhereTheEncodingIsKnown) {
    const std::string body = "TRACK 01 AUDIO\n  TITLE \"caf\xC3\xA9 \xE2\x82\xAC\"\n  INDEX 01 00:00:15\n";
    // UTF-16 with a byte order mark, either order.
    std::string le = "\xFF\xFE", be = "\xFE\xFF";
    // The same text as body, in UTF-16 units. Its characters each fit one unit, so the loop below
    // has no surrogate pairs to care for.
    std::u16string wide = u"TRACK 01 AUDIO\n  TITLE \"caf\u00E9 \u20AC\"\n  INDEX 01 00:00:15\n";
    // Each unit is split into two bytes: the euro sign, 0x20AC, becomes AC 20 in le and 20 AC in
    // be. Appending them as a braced list keeps the zero bytes that ASCII characters produce.
    for (const char16_t c : wide) {
        le += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
        be += {static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)};
    }
    // The cases spell one label in different bytes, so one expectation serves them all. In
    // Windows-1252, E9 is the accented e and 80 the euro sign; E9 before a space is not valid
    // UTF-8. The first Windows-1252 sheet also ends its lines with a bare CR.
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::string> options;
    } cases[] = {
        {"utf-8.cue", body, {}},
        {"utf-8 bom.cue", "\xEF\xBB\xBF" + body, {}},
        {"utf-16le.cue", le, {}},
        {"utf-16be.cue", be, {}},
        {"windows-1252.cue", "TRACK 01 AUDIO\r  TITLE \"caf\xE9 \x80\"\r  INDEX 01 00:00:15\r", {}},
        {"named windows-1252.cue", "TRACK 01 AUDIO\n  TITLE \"caf\xE9 \x80\"\n  INDEX 01 00:00:15\n",
         {"--label-encoding", "WINDOWS-1252"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{"anchors", work_, "--import", write(c.name, c.bytes)};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const RunResult r = Qrb(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        expectAnchors({{200, "caf\xC3\xA9 \xE2\x82\xAC"}});
    }
    // A sheet in a code page the labels are not in, named for it.
    const RunResult r = Qrb({"anchors", work_, "--label-encoding", "ISO-8859-15", "--import",
                             write("latin-9.cue", "TRACK 01 AUDIO\n  TITLE \"\xA4\"\n  INDEX 01 00:00:15\n")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Byte A4 is the euro sign in ISO-8859-15 but the general currency sign in ISO-8859-1, so
    // getting the euro back shows that the named encoding was used. The read names it as well.
    const std::vector<Anchor> got = anchors(work_, {"--label-encoding", "ISO-8859-15"});
    // Asserted rather than expected, because the next line indexes the first element.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].label, "\xE2\x82\xAC");
}

TEST_F(CueSheets, QuotesAndBackslashesComeBackAsTheyWere) {
    const std::string label = "say \"hi\" \\ bye";
    ASSERT_EQ(Qrb({"anchors", work_, "--clear", "--add", "1=" + label, "--export", path("q.cue")}).exitCode, 0);
    const std::vector<std::uint8_t> sheet = ReadFileBytes(path("q.cue"));
    // In the sheet each quote and each backslash of the label carries a backslash before it; the
    // search covers the whole TITLE line, indent and line end included.
    EXPECT_NE(std::string(sheet.begin(), sheet.end()).find("    TITLE \"say \\\"hi\\\" \\\\ bye\"\n"), std::string::npos);
    // The file's anchors are replaced by a decoy at 0 first, so the label found afterwards can
    // only have come from the sheet.
    ASSERT_EQ(Qrb({"anchors", work_, "--clear", "--add", "0=x", "--import", path("q.cue")}).exitCode, 0);
    expectAnchors({{1000, label}});
    // Written with a byte order mark only where asked.
    EXPECT_NE(sheet[0], 0xEF);
    ASSERT_EQ(Qrb({"anchors", work_, "--byte-order-mark", "--export", path("bom.cue")}).exitCode, 0);
    EXPECT_EQ(ReadFileBytes(path("bom.cue"))[0], 0xEF);
}

TEST_F(CueSheets, AnExactTimeFarFromItsIndexGivesALineAndTheIndexCounts) {
    // Track 01's two times are 500 ms apart, far over a frame's 13.3 ms. Track 02's INDEX 01 is
    // 1000 + 38/75 s, about 1506.7 ms, so 1507 lies within a frame and must pass without a word.
    const std::string sheet =
        write("edited.cue", "TRACK 01 AUDIO\n  REM QRB_MS 500\n  INDEX 01 00:01:00\nTRACK 02 AUDIO\n  REM QRB_MS 1507\n"
                            "  INDEX 01 00:01:38\n");
    const RunResult r = Qrb({"anchors", work_, "--import", sheet});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The whole of stderr is compared, so a second message, about track 02 for example, would fail
    // here too.
    EXPECT_EQ(r.err, "qrb: " + sheet + ": line 3: REM QRB_MS 500 and INDEX 01 (1000 ms) differ by more than a CUE "
                                       "frame; INDEX 01 counts\n");
    expectAnchors({{1000, ""}, {1507, ""}});
}

TEST_F(CueSheets, FilesWithoutTracksAndMalformedIndexLinesAreRefused) {
    std::string random;
    // A fixed formula gives the same bytes in each run: 13, 151, 38 and so on. As 251 is prime,
    // they pass through all values from 0 to 250, NUL and line ends included.
    for (int i = 0; i < 4096; ++i) random.push_back(static_cast<char>((i * 7919 + 13) % 251));
    std::string utf16;
    // A zero after each ASCII character makes this little-endian UTF-16, left without its byte
    // order mark.
    for (const char c : std::string("TRACK 01 AUDIO\n  INDEX 01 00:00:15\n")) utf16 += {c, '\0'};
    // Seconds end at 59 and frames at 74, so 60 and 75 are the first values out of range.
    // 4294967296 is 2^32: cut to 32 bits it would be 0 minutes and pass as 400 ms. The 0x10 case
    // is a number to strtod, yet no label time.
    const struct {
        const char* name;
        std::string bytes;
        const char* said;
    } cases[] = {
        {"empty.cue", "", "holds no tracks"},
        {"files only.cue", "FILE \"a.wav\" WAVE\nFILE \"b.wav\" WAVE\n", "holds no tracks"},
        {"random.cue", random, "holds no tracks"},
        {"utf-16 without a mark.cue", utf16, "holds no tracks"},
        {"empty.txt", "\n\n", "holds no labels"},
        {"sixty seconds.cue", "TRACK 01 AUDIO\n  INDEX 01 00:60:00\n", "line 2: INDEX 01 needs a time"},
        {"seventy-five frames.cue", "TRACK 01 AUDIO\n  INDEX 01 00:00:75\n", "line 2: INDEX 01 needs a time"},
        {"wrapping minutes.cue", "TRACK 01 AUDIO\n  INDEX 01 4294967296:00:30\n", "line 2: INDEX 01 needs a time"},
        {"two index 01.cue", "TRACK 01 AUDIO\n  INDEX 01 00:00:30\n  INDEX 01 00:01:00\n",
         "line 3: a second INDEX 01 in the track of line 1"},
        {"a nul.cue", Bytes("TRACK 01 AUDIO\n  TITLE \"a\0b\"\n  INDEX 01 00:00:30\n"),
         "line 2: the label holds a control character (\\x00)"},
        {"a nul.txt", Bytes("0.5\t0.5\tab\0cd\n"), "line 1: the label holds a control character (\\x00)"},
        {"hex.txt", "0x10\t0x10\tx\n", "line 1: not a label"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = write(c.name, c.bytes);
        const RunResult r = Qrb({"anchors", work_, "--import", file});
        ExpectOneFailureLine(r, file);
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        // The work file is not rebuilt between cases, so each one relies on the refusals before it
        // having changed nothing.
        EXPECT_EQ(ReadFileBytes(work_), before_);
        std::filesystem::remove(file);
    }
    // A line without end is refused at its bound, whatever the file's length.
    std::filesystem::create_symlink("/dev/zero", path("zero.txt"));
    // The link leads to endless NUL bytes with no line end among them; a reader that wanted the
    // whole file or a whole line first would never return.
    const RunResult r = Qrb({"anchors", work_, "--import", path("zero.txt")});
    ExpectOneFailureLine(r, path("zero.txt"));
    EXPECT_NE(r.err.find("line 1 is longer than 65536 bytes"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFileBytes(work_), before_);
}

TEST_F(CueSheets, LineEndsOfEveryKindEndLines) {
    // The doubled end makes an empty line, which must be skipped, and the last label has no end at
    // all. With a bare CR, a reader that split only at LF would see a single line.
    for (const char* end : {"\n", "\r", "\r\n"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(end)));
        const std::string e = end;
        const std::string file = write("ends.txt", "0.1\t0.1\tone" + e + e + "0.2\t0.2\ttwo" + e + "0.3\t0.3\tthree");
        ASSERT_EQ(Qrb({"anchors", work_, "--import", file}).exitCode, 0);
        expectAnchors({{100, "one"}, {200, "two"}, {300, "three"}});
    }
}

TEST_F(CueSheets, AFlacCueSheetBecomesAnchorsAndComesBackFromDecode) {
    // At 44100 Hz a CUE frame is exactly 588 samples, so the index times fall on whole samples.
    // Three seconds leave room for the last track at 2.4 s.
    const std::string wav = makeSound("disc.wav", {"--rate", "44100", "--channels", "2", "--seconds", "3"});
    const std::string sheet = write("disc.cue",
                                    "FILE \"disc.wav\" WAVE\n  TRACK 01 AUDIO\n    TITLE \"Opening\"\n    INDEX 01 00:00:00\n"
                                    "  TRACK 02 AUDIO\n    TITLE \"caf\xC3\xA9\"\n    INDEX 00 00:00:50\n"
                                    "    INDEX 01 00:01:00\n  TRACK 03 AUDIO\n    TITLE \"Close\"\n    INDEX 01 00:02:30\n");
    // FLAC's own cue sheet block has no place for titles, so the sheet's text is also stored as a
    // CUESHEET comment, from which the labels can come.
    const RunResult flac = qrbtooltest::Run(QRB_FLAC, {"-s", "-f", "--cuesheet=" + sheet, "--tag-from-file=CUESHEET=" + sheet, wav,
                                          "-o", path("disc.flac")});
    ASSERT_EQ(flac.exitCode, 0) << flac.err;
    ASSERT_EQ(Qrb({"encode", path("disc.flac"), "-o", path("disc.qrb")}).exitCode, 0);
    // Track 02 counts from its INDEX 01 at 1000 ms, not from the INDEX 00 at frame 50; track 03 is
    // 2000 + 30/75 s = 2400 ms.
    const std::vector<Anchor> want = {{0, "Opening"}, {1000, "caf\xC3\xA9"}, {2400, "Close"}};
    const auto expectSame = [&](const std::string& qrb) {
        SCOPED_TRACE(qrb);
        ExpectAnchors(anchors(qrb), want);
    };
    expectSame(path("disc.qrb"));
    // Titles by the TITLE[n] convention, without a CUESHEET comment.
    ASSERT_EQ(qrbtooltest::Run(QRB_FLAC, {"-s", "-f", "--cuesheet=" + sheet, "-T", "TITLE[1]=Opening", "-T", "TITLE[2]=caf\xC3\xA9",
                             "-T", "TITLE[3]=Close", wav, "-o", path("titles.flac")})
                  .exitCode,
              0);
    ASSERT_EQ(Qrb({"encode", path("titles.flac"), "-o", path("titles.qrb")}).exitCode, 0);
    expectSame(path("titles.qrb"));
    // Decode to FLAC writes both; encoding it again gives the same anchors.
    const RunResult decoded = Qrb({"decode", path("disc.qrb"), "-o", path("back.flac")});
    ASSERT_EQ(decoded.exitCode, 0) << decoded.err;
    EXPECT_EQ(decoded.err, "");
    ASSERT_EQ(Qrb({"encode", path("back.flac"), "-o", path("back.qrb")}).exitCode, 0);
    // The third file held to the same list: its anchors went from QRB to FLAC and back, so a loss
    // in either direction shows here.
    expectSame(path("back.qrb"));
}

}  // namespace
}  // namespace qrbtooltest
