// qrb anchors with label files and labels as other programs and users give
// them: line ends, byte order marks, CUE keywords in any case, exact times
// in REM lines; malformed files and labels a file kind cannot hold fail in
// one line, malformed times and texts on the command line are usage
// errors, and each leaves the QRB file as it was.
#include <filesystem>

#include "tool_fixture.h"

namespace qrbtooltest {
namespace {

using nlohmann::json;

class LabelFiles : public ToolTest {
protected:
    void SetUp() override {
        ToolTest::SetUp();
        // What an earlier run left would count as written.
        for (const std::string& name : FilesIn(dir_)) std::filesystem::remove_all(path(name));
        work_ = encodedWithCues("work.qrb");
        before_ = ReadFileBytes(work_);
    }
    std::string write(const std::string& name, const std::string& text) { return writeText(name, text); }
    std::vector<Anchor> anchors(const std::vector<std::string>& extra = {}) { return anchorsOf(work_, extra); }
    // The file and the folder as they were before a failed command.
    void expectUntouched(const std::vector<std::string>& files) {
        EXPECT_EQ(ReadFileBytes(work_), before_);
        EXPECT_EQ(FilesIn(dir_), files);
    }

    std::string work_;
    // The bytes of work_ as SetUp left them. Tests that change the file on purpose do not update
    // this, so expectUntouched is of use only while every command so far has failed or written
    // elsewhere.
    std::vector<std::uint8_t> before_;
};

struct GoodFile {
    // The extension matters: it decides whether the text is read as a label file or as a CUE
    // sheet.
    const char* name;
    const char* text;
    std::vector<Anchor> anchors;
};

const GoodFile kGoodFiles[] = {
    {"crlf.txt", "\xEF\xBB\xBF" "0.5\t0.5\tone\r\n1\t1.25\ttwo words\r\n", {{500, "one"}, {1000, "two words"}}},
    {"spaces.txt", "  0.75 \t0.75\tpadded\n \t \n", {{750, "padded"}}},
    // The exact time counts only within a frame of its index; other REM
    // lines, INDEX 00 and 02 and the sheet's own lines are passed over.
    {"any case.cue",
     "\xEF\xBB\xBFREM GENRE x\r\nFILE x.mp3 MP3\r\ntrack 01 audio\r\n  title plain words\r\n  index 1 00:00:15\r\n"
     "  rem QRB_MS 201\r\n  TRACK 02 AUDIO\r\n    Title \"a \"quoted\" one\"\r\n    INDEX 00 00:00:50\r\n"
     "    INDEX 01 00:01:00\r\n    INDEX 02 00:01:30\r\n    REM QRB_MS 5\r\n  TRACK 03 AUDIO\r\n"
     "    TITLE \"half\r\n    INDEX 01 00:01:10\r\n    REM OTHER 1130\r\n    REM QRB_MS 99999999999\r\n"
     "    REM QRB_MS\r\n",
     {{201, "plain words"}, {1000, "a \"quoted\" one"}, {1133, "\"half"}}},
    // Lines of a track that hold no anchor, a bare TRACK and REM, INDEX 1
    // for INDEX 01, and a track without a title.
    {"other lines.cue",
     "TRACK 01 AUDIO\n  PERFORMER \"a band\"\n  FLAGS DCP\n  TITLE one\n  INDEX 01 00:00:30\n  REM\nTRACK\n"
     "  INDEX 1 00:01:00\n",
     {{400, "one"}, {1000, ""}}},
};

TEST_F(LabelFiles, FilesAsOtherProgramsWriteThemGiveTheirAnchors) {
    for (const GoodFile& c : kGoodFiles) {
        SCOPED_TRACE(c.name);
        // All cases import into the same file without a reset, so the exact comparison below also
        // shows that an import replaces the anchors already there; the empty files must leave
        // none.
        const RunResult r = Qrb({"anchors", work_, "--import", write(c.name, c.text)});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        ExpectAnchors(anchors(), c.anchors);
    }
}

struct BadFile {
    const char* name;
    const char* text;
    const char* said;  // in the one line
};

const BadFile kBadFiles[] = {
    {"negative.txt", "-1\t-1\tx\n", "line 1: not a label"},
    {"infinite.txt", "0.5\t0.5\tfine\ninf\tinf\tx\n", "line 2: not a label"},
    {"nan.txt", "nan\t1\tx\n", "line 1: not a label"},
    {"unit.txt", "1.5s\t1.5\tx\n", "line 1: not a label"},
    {"no time.txt", "\t1\tx\n", "line 1: not a label"},
    {"one tab.txt", "1\tx\n", "line 1: not a label"},
    {"no tab.txt", "0.5\t0.5\tfine\n1 1 x\n", "line 2: not a label"},
    {"too late for a qrb.txt", "4294968\t4294968\tx\n", "line 1: not a label"},
    {"seconds.cue", "TRACK 01 AUDIO\n  INDEX 01 00:60:00\n", "line 2: INDEX 01 needs a time mm:ss:ff"},
    {"frames.cue", "TRACK 01 AUDIO\n  INDEX 01 00:00:75\n", "line 2: INDEX 01 needs a time mm:ss:ff"},
    {"tail.cue", "TRACK 01 AUDIO\n  INDEX 01 00:00:01x\n", "line 2: INDEX 01 needs a time mm:ss:ff"},
    {"short.cue", "\n\nTRACK 01 AUDIO\n  INDEX 01 00:01\n", "line 4: INDEX 01 needs a time mm:ss:ff"},
    {"huge.cue", "TRACK 01 AUDIO\n  INDEX 01 99999999:00:00\n", "line 2: INDEX 01 needs a time mm:ss:ff"},
    {"no time.cue", "TRACK 01 AUDIO\n  INDEX 01\n", "line 2: INDEX 01 needs a time mm:ss:ff"},
    {"tab.txt", "0.25\t0.25\ta\tb\n", "line 1: the label holds a control character (\\x09)"},
    {"empty.txt", "", "holds no labels"},
    {"only a byte order mark.cue", "\xEF\xBB\xBF", "holds no tracks"},
    {"second without index.cue", "TRACK 01 AUDIO\n  INDEX 01 00:00:00\nTRACK 02 AUDIO\n  INDEX 02 00:01:00\n",
     "line 3: the track has no INDEX 01"},
};

TEST_F(LabelFiles, MalformedFilesFailInOneLineNamingTheLine) {
    for (const BadFile& c : kBadFiles) {
        SCOPED_TRACE(c.name);
        const std::string file = write(c.name, c.text);
        const RunResult r = Qrb({"anchors", work_, "--import", file});
        ExpectOneFailureLine(r, file);
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_EQ(ReadFileBytes(work_), before_);
        // Removed so that the listing checked after the loop holds only the folder made there and
        // the two files from SetUp.
        std::remove(file.c_str());
    }
    // A folder with a label file's name is not an empty label file.
    std::filesystem::create_directory(path("folder.txt"));
    const RunResult r = Qrb({"anchors", work_, "--import", path("folder.txt")});
    ExpectOneFailureLine(r, path("folder.txt"));
    expectUntouched({"cues.wav", "folder.txt", "work.qrb"});
}

TEST_F(LabelFiles, LabelsAKindCannotHoldFailTheExportAndWriteNothing) {
    std::string hundred, ninetyNine;
    for (int i = 0; i < 100; ++i) {
        const std::string line = std::to_string(i * 0.01) + "\t0\tlabel " + std::to_string(i) + "\n";
        hundred += line;
        if (i < 99) ninetyNine += line;
    }
    write("hundred.txt", hundred);
    write("ninety-nine.txt", ninetyNine);
    // Labels with control characters, stored by another program.
    const auto stored = [this](const std::string& name, const std::string& label) {
        qrbtest::ImportQrbSpec spec = monoStreamSpec();
        spec.anchors = {{100, "fine"}, {200, label}};
        WriteFileBytes(path(name), qrbtest::BuildImportQrb(spec));
        return path(name);
    };
    const struct {
        const char* name;
        std::string file;
        std::vector<std::string> args;  // after FILE
        const char* said;
    } cases[] = {
        {"a tab in a label file", stored("tab.qrb", "a\tb"), {"--export", path("out.txt")}, "anchor 2's label holds a tab"},
        {"a line break in a label file", stored("lf.qrb", "a\nb"), {"--export", path("out.txt")}, "anchor 2's label holds a tab, a line break"},
        {"a line break in a CUE sheet", stored("cr.qrb", "a\rb"), {"--export", path("out.cue")}, "anchor 2's label holds a line break"},
        {"a tab in a CUE sheet", stored("tab.qrb", "a\tb"), {"--export", path("out.cue")}, "anchor 2's label holds a control character"},
        {"a hundred tracks", work_, {"--import", path("hundred.txt"), "--export", path("out.cue")}, "at most 99 tracks, and there are 100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> file = ReadFileBytes(c.file);
        std::vector<std::string> args{"anchors", c.file};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult r = Qrb(args);
        ExpectOneFailureLine(r, c.args.back());
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_EQ(ReadFileBytes(c.file), file);
        expectUntouched({"cr.qrb", "cues.wav", "hundred.txt", "lf.qrb", "ninety-nine.txt", "tab.qrb", "work.qrb"});
    }
    // 99 tracks are fine.
    ASSERT_EQ(Qrb({"anchors", work_, "--import", path("ninety-nine.txt"), "--export", path("out.cue")}).exitCode, 0);
    ASSERT_EQ(Qrb({"anchors", work_, "--clear", "--import", path("out.cue")}).exitCode, 0);
    const std::vector<Anchor> back = anchors();
    ASSERT_EQ(back.size(), 99u);
    EXPECT_EQ(back[98].timeMs, 980u);
    EXPECT_EQ(back[98].label, "label 98");
}

TEST_F(LabelFiles, MalformedTimesAndTextsOnTheCommandLineAreUsageErrors) {
    // The first string of each case is the option, which the error must name. The label files
    // named here do not exist, yet the result is a usage error: the kind is settled from the name
    // before opening anything. In labels.d/sheet the dot belongs to the folder, so the file has no
    // extension.
    const std::vector<std::vector<std::string>> cases = {
        {"--add", "1.5min=x"},
        {"--add", "-0.5=x"},
        {"--add", "inf=x"},
        {"--add", "=x"},
        {"--add", "4294968=x"},  // more milliseconds than a QRB anchor holds
        {"--add", "1=\xF0\x9F\x98\x80"},  // outside the code page
        {"--add", "1=\xC3("},             // not UTF-8: a bad second byte
        {"--add", "1=\xC0\xAF"},          // an overlong form
        {"--add", "1=\xED\xA0\x80"},      // a surrogate
        {"--add", "1=\xF4\x90\x80\x80"},  // past U+10FFFF
        {"--add", "1=\xE2\x82"},          // cut short
        {"--add", "1=\xFF"},
        {"--remove", "\xE6\x97\xA5"},
        {"--remove", "caf\xE9"},
        {"--loop", ",1"},
        {"--loop", "1,"},
        {"--loop", "x,1"},
        {"--loop", "1,x"},
        {"--loop", "1,1"},
        {"--import", path("labels")},
        {"--import", path("labels.d/sheet")},
        {"--export", path("labels.d/sheet")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0] + " " + c[1]);
        std::vector<std::string> args{"anchors", work_};
        args.insert(args.end(), c.begin(), c.end());
        const RunResult r = Qrb(args);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.err.find("Usage: qrb anchors"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c[0]), std::string::npos) << r.err;
        expectUntouched({"cues.wav", "work.qrb"});
    }
    const RunResult r = Qrb({"info", "--label-encoding", "NO-SUCH-CODE", work_});
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find("NO-SUCH-CODE"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
}

TEST_F(LabelFiles, ListingsShowControlsAndBackslashesEscapedInOneLine) {
    // --add takes no control character; a file made elsewhere may hold them.
    const RunResult add = Qrb({"anchors", work_, "--clear", "--add", "1=a\\b\x7F\x01\tc"});
    EXPECT_EQ(add.exitCode, 2);
    EXPECT_NE(add.err.find("holds a control character (\\x7F)"), std::string::npos) << add.err;
    EXPECT_EQ(ReadFileBytes(work_), before_);
    qrbtest::ImportQrbSpec spec = monoStreamSpec();
    spec.anchors = {{1000, "a\\b\x7F\x01\tc"}};
    work_ = path("controls.qrb");
    WriteFileBytes(work_, qrbtest::BuildImportQrb(spec));
    for (const char* command : {"anchors", "info"}) {
        SCOPED_TRACE(command);
        const RunResult r = Qrb({command, work_});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.out.find("\"a\\x5Cb\\x7F\\x01\\x09c\""), std::string::npos) << r.out;
    }
    ExpectAnchors(anchors(), {{1000, "a\\b\x7F\x01\tc"}});
}

TEST_F(LabelFiles, ALongLabelIsCutToTheFieldWhateverItsLength) {
    const std::string label(300, 'x');
    const RunResult r = Qrb({"anchors", work_, "--clear", "--add", "1=" + label});
    // Cutting a label is a warning and not a failure: the command succeeds, prints one line with
    // the original length, and stores the first 32 bytes.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_EQ(Lines(r.err).size(), 1u) << r.err;
    EXPECT_NE(r.err.find("is 300 bytes long"), std::string::npos) << r.err;
    ExpectAnchors(anchors(), {{1000, std::string(32, 'x')}});
}

TEST_F(LabelFiles, OtherCodePagesTakeWhatTheyHoldAndShowWhatTheyCannotRead) {
    // UTF-8 labels hold any character; a stored byte that is not UTF-8
    // reads as U+FFFD.
    const std::string smile = "\xF0\x9F\x98\x80";
    ASSERT_EQ(Qrb({"anchors", work_, "--clear", "--add", "1=" + smile, "--label-encoding", "UTF-8"}).exitCode, 0);
    ExpectAnchors(anchors({"--label-encoding", "UTF-8"}), {{1000, smile}});
    // Without the option, each of the four stored bytes is read as a character of its own, so four
    // characters come back in place of one.
    ExpectAnchors(anchors(), {{1000, "\xC3\xB0\xC5\xB8\xCB\x9C\xE2\x82\xAC"}});
    qrbtest::ImportQrbSpec spec = monoStreamSpec();
    // The literal is split because b is a hex digit and would otherwise become part of the \xFF
    // escape. The byte 0xFF occurs nowhere in valid UTF-8.
    spec.anchors = {{100, "a\xFF" "b"}, {200, "odd"}};
    const std::string made = path("made.qrb");
    WriteFileBytes(made, qrbtest::BuildImportQrb(spec));
    const json utf8 = infoJson(made, false);
    RunResult r = Qrb({"info", "--json", "--label-encoding", "UTF-8", made});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(json::parse(r.out)["anchors"][0]["label"], "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(utf8["anchors"][1]["label"], "odd");
}

}  // namespace
}  // namespace qrbtooltest
