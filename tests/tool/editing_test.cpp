// qrb anchors and qrb encode on QRB files: every edit keeps the frames byte
// for byte, gives a file verify calls clean and shows what was asked; bad
// edits and inputs leave the file as it was.
#include <algorithm>

#include "module/format/big_endian.h"
#include "tool_fixture.h"

namespace qrbtooltest {
namespace {

using nlohmann::json;

// The helpers look at a result from two sides: extract, verify and info show what the tool itself
// reads back, while storedLabels goes to the bytes of the file, so an error made alike in writing
// and reading still shows.
class ToolEditing : public ToolTest {
protected:
    // The data bytes as qrb extract gives them.
    std::vector<std::uint8_t> extracted(const std::string& file) {
        // The counter gives each extract in a test a name of its own. The "extracted-" prefix
        // matters too: the in-place test drops files by it before it compares the folder's
        // listing.
        const std::string out = path("extracted-" + std::to_string(++extracts_) + ".mp3");
        const RunResult r = Qrb({"extract", file, "-o", out});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return ReadFileBytes(out);
    }
    std::string copyOf(const std::string& file, const std::string& name) {
        WriteFileBytes(path(name), ReadFileBytes(file));
        return path(name);
    }
    // What info shows of the anchors and loop points; and verify's verdict.
    void expectShows(const std::string& file, const std::vector<Anchor>& anchors, std::uint32_t loopStart,
                     std::uint32_t loopEnd) {
        const RunResult v = Qrb({"verify", file});
        EXPECT_EQ(v.exitCode, 0) << v.out;
        const json j = infoJson(file);
        // An ASSERT here ends only this helper, not the calling test. It has to come before the
        // loop, which indexes the JSON array by the expected count.
        ASSERT_EQ(j["anchors"].size(), anchors.size()) << j["anchors"].dump();
        for (std::size_t i = 0; i < anchors.size(); ++i) {
            EXPECT_EQ(j["anchors"][i]["timeMs"], anchors[i].timeMs) << i;
            EXPECT_EQ(j["anchors"][i]["label"], anchors[i].label) << i;
        }
        // A file without a loop shows 0 for both points, so callers pass 0, 0 to say that there is
        // none.
        EXPECT_EQ(j["loopStartMs"], loopStart);
        EXPECT_EQ(j["loopEndMs"], loopEnd);
    }
    // The raw label bytes of the file's anchor entries.
    std::vector<std::string> storedLabels(const std::string& file) {
        const std::vector<std::uint8_t> b = ReadFileBytes(file);
        std::vector<std::string> labels;
        // The anchor count is a big-endian word at offset 320 and the entries follow at 324, 36
        // bytes each: 4 bytes, then 32 of label. The label of entry 1 thus starts at 324 + 36 + 4
        // = 364.
        const std::uint32_t count = LoadBe32(b.data() + 320);
        for (std::uint32_t i = 0; i < count; ++i) {
            const char* at = reinterpret_cast<const char*>(b.data()) + 324 + 36 * i + 4;
            // A label that fills all 32 bytes has no terminating zero, so the length must be
            // bounded here; a plain C string would run on into the next entry.
            labels.emplace_back(at, strnlen(at, 32));
        }
        return labels;
    }

    int extracts_ = 0;
};

// These are the anchors expected in a file from encodedWithCues. Cases that touch only the loop
// expect this list unchanged.
const std::vector<Anchor> kCues{{0, "start"}, {500, "middle"}, {1500, "three quarters"}};

// One run of qrb anchors: edits go on the command line after the file, and the other fields are
// what info must show afterwards, with anchors in time order.
struct EditCase {
    const char* name;
    std::vector<std::string> edits;
    std::vector<Anchor> anchors;
    std::uint32_t loopStart, loopEnd;
};

// Times may be written as 1.25s, as 1999ms or bare, which means seconds: 0.001 is 1 ms. An anchor
// added at a taken time goes after the one already there. In the last case the order counts:
// --clear drops the cues, "one" is added and removed again, and "last" lands at 2000 ms, exactly
// the end of the sound, which is still allowed.
const EditCase kEdits[] = {
    {"add", {"--add", "1.25s=bridge"}, {{0, "start"}, {500, "middle"}, {1250, "bridge"}, {1500, "three quarters"}}, 0, 0},
    {"add in ms and seconds",
     {"--add", "1999ms=end", "--add", "0.001=one ms"},
     {{0, "start"}, {1, "one ms"}, {500, "middle"}, {1500, "three quarters"}, {1999, "end"}}, 0, 0},
    {"add at a time of another", {"--add", "500ms=twin"}, {{0, "start"}, {500, "middle"}, {500, "twin"}, {1500, "three quarters"}}, 0, 0},
    {"remove", {"--remove", "middle"}, {{0, "start"}, {1500, "three quarters"}}, 0, 0},
    {"clear", {"--clear"}, {}, 0, 0},
    {"loop set", {"--loop", "0.5,1750ms"}, kCues, 500, 1750},
    {"loop from the start", {"--loop", "0,1"}, kCues, 0, 1000},
    {"loop set and cleared", {"--loop", "0.5,1.5", "--no-loop"}, kCues, 0, 0},
    {"several in their order",
     {"--clear", "--add", "1=one", "--add", "0.2=early", "--loop", "250ms,1.5s", "--remove", "one", "--add", "2=last"},
     {{200, "early"}, {2000, "last"}}, 250, 1500},
};

TEST_F(ToolEditing, EditsInPlaceAndIntoAnotherFileKeepTheFramesAndShowWhatWasAsked) {
    const std::string base = encodedWithCues();
    const std::vector<std::uint8_t> frames = extracted(base);
    for (const EditCase& c : kEdits) {
        for (const bool inPlace : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (inPlace ? ", in place" : ", with -o"));
            // Each run starts from a fresh copy, so that no edit of an earlier case, or of the
            // in-place run before, carries over.
            const std::string work = copyOf(base, "work.qrb");
            const std::string out = path("out.qrb");
            std::vector<std::string> args{"anchors", work};
            args.insert(args.end(), c.edits.begin(), c.edits.end());
            if (!inPlace) args.insert(args.end(), {"-o", out});
            const RunResult r = Qrb(args);
            ASSERT_EQ(r.exitCode, 0) << r.err;
            EXPECT_TRUE(r.err.empty()) << r.err;
            const std::string result = inPlace ? work : out;
            if (!inPlace) {
                EXPECT_EQ(ReadFileBytes(work), ReadFileBytes(base)) << "-o leaves FILE as it was";
            }
            EXPECT_EQ(extracted(result), frames);
            expectShows(result, c.anchors, c.loopStart, c.loopEnd);
            // Nothing is left beside the result.
            std::vector<std::string> files = FilesIn(dir_);
            // The number of extracts grows with each pass, so they are taken out before the
            // comparison. What remains must be the fixture's two files, the copy and, with -o, the
            // output; a leftover temporary file would show up here.
            files.erase(std::remove_if(files.begin(), files.end(),
                                       [](const std::string& f) { return f.rfind("extracted-", 0) == 0; }),
                        files.end());
            EXPECT_EQ(files, inPlace ? (std::vector<std::string>{"cues.qrb", "cues.wav", "work.qrb"})
                                     : (std::vector<std::string>{"cues.qrb", "cues.wav", "out.qrb", "work.qrb"}));
            // The next case runs in place and expects no out.qrb in the folder. After an in-place
            // run there is nothing to remove, and the failure of the call is of no concern.
            std::remove(out.c_str());
        }
    }
}

TEST_F(ToolEditing, ListingShowsAnchorsAndLoopAsTextAndJson) {
    const std::string work = copyOf(encodedWithCues(), "work.qrb");
    ASSERT_EQ(Qrb({"anchors", work, "--loop", "0.5,1.5"}).exitCode, 0);
    RunResult r = Qrb({"anchors", work});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("start 500 ms, end 1500 ms"), std::string::npos) << r.out;
    // The frame follows from the time at 22050 Hz: 0.5 s gives 11025, and the anchor at 1.5 s
    // checked below gives 33075.
    EXPECT_NE(r.out.find("500 ms  frame 11025     \"middle\""), std::string::npos) << r.out;
    r = Qrb({"anchors", "--json", work});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const json j = json::parse(r.out);
    EXPECT_EQ(j["loopStartMs"], 500);
    EXPECT_EQ(j["loopEndMs"], 1500);
    EXPECT_EQ(j["durationMs"], 2000);
    ASSERT_EQ(j["anchors"].size(), 3u);
    EXPECT_EQ(j["anchors"][2]["label"], "three quarters");
    EXPECT_EQ(j["anchors"][2]["frame"], 33075);
    // A loop from the very start: its start is stored as none and shown as 0 ms.
    ASSERT_EQ(Qrb({"anchors", work, "--loop", "0,1"}).exitCode, 0);
    r = Qrb({"anchors", work});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The whole second line is compared, not searched for a part, so a change in its wording or
    // spacing fails here.
    EXPECT_EQ(Lines(r.out)[1], "  loop     start 0 ms, end 1000 ms") << r.out;
}

// Export followed by clear and import must give back the file byte for byte, which covers times,
// label bytes and order at once. Then come files in forms that qrb's own export need not produce.
TEST_F(ToolEditing, LabelFilesOfBothKindsGoOutAndComeBackAsTheSameAnchors) {
    const std::string base = encodedWithCues();
    const std::vector<std::uint8_t> frames = extracted(base);
    const std::string work = copyOf(base, "work.qrb");
    // Times that no CUE frame (1/75 s) holds exactly, and a label in the code page.
    ASSERT_EQ(Qrb({"anchors", work, "--add", "0.333=caf\xC3\xA9", "--add", "1001ms=odd"}).exitCode, 0);
    const std::vector<std::uint8_t> before = ReadFileBytes(work);
    // The extension in capitals under a name of its own: on Windows, names
    // that differ only in case are one file.
    for (const char* name : {"labels.txt", "sheet.cue", "UPPER.TXT"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(Qrb({"anchors", work, "--export", path(name)}).exitCode, 0);
        EXPECT_EQ(ReadFileBytes(work), before) << "an export alone leaves the file as it was";
        const std::vector<std::uint8_t> bytes = ReadFileBytes(path(name));
        const std::string text(bytes.begin(), bytes.end());
        // The same label is two bytes for its last letter in the exported text and one byte, E9,
        // in the QRB file, as the check of the stored labels after this loop shows.
        EXPECT_NE(text.find("caf\xC3\xA9"), std::string::npos) << "labels are UTF-8 text in label files";
        const RunResult r = Qrb({"anchors", work, "--clear", "--import", path(name)});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(ReadFileBytes(work), before) << "import gives back the same anchors";
    }
    EXPECT_EQ(extracted(work), frames);
    const std::vector<std::string> labels = storedLabels(work);
    EXPECT_NE(std::find(labels.begin(), labels.end(), std::string("caf\xE9")), labels.end());
    // The label files as other programs write them.
    {
        // The line that starts with a backslash gives no anchor, nor does the empty one at the
        // end. The region from 1.5 to 1.75 s becomes an anchor at its start, and its end is
        // dropped.
        const std::string text = "0.250000\t0.250000\tone\n\\\t0.000000\t1000.000000\n1.5\t1.75\tregion\n\n";
        WriteFileBytes(path("audacity.txt"), std::vector<std::uint8_t>(text.begin(), text.end()));
        // The last field of an INDEX counts 1/75 s. Track 1 takes INDEX 01 and not INDEX 00: 15/75
        // s is 200 ms. Track 2 is at 1 + 37/75 s, which is 1493.3 and comes out as 1493 ms. The
        // title above FILE names no track and gives no anchor.
        const std::string cue =
            "TITLE \"disc\"\nFILE \"x.mp3\" MP3\n  TRACK 01 AUDIO\n    TITLE \"first\"\n    INDEX 00 00:00:00\n"
            "    INDEX 01 00:00:15\n  TRACK 02 AUDIO\n    TITLE \"second\"\n    INDEX 01 00:01:37\n";
        WriteFileBytes(path("other.cue"), std::vector<std::uint8_t>(cue.begin(), cue.end()));
    }
    // There is no --clear here although the file still holds five anchors: an import replaces the
    // anchors it finds instead of adding to them.
    ASSERT_EQ(Qrb({"anchors", work, "--import", path("audacity.txt")}).exitCode, 0);
    expectShows(work, {{250, "one"}, {1500, "region"}}, 0, 0);
    ASSERT_EQ(Qrb({"anchors", work, "--import", path("other.cue")}).exitCode, 0);
    expectShows(work, {{200, "first"}, {1493, "second"}}, 0, 0);
    EXPECT_EQ(extracted(work), frames);
}

TEST_F(ToolEditing, LabelsThatAreNotAsciiStayTheSameBytes) {
    // A file made elsewhere, with labels in the host's code page: one with a
    // byte Windows-1252 leaves undefined.
    qrbtest::ImportQrbSpec spec = monoStreamSpec();
    // The stream is kept from the spec itself, so the last comparison does not rest on an earlier
    // extract.
    const std::vector<std::uint8_t> stream = spec.data;
    // Out of time order, as another program may have stored them.
    spec.anchors = {{2000, "x\x81y \xA4 \x80"}, {100, "caf\xE9"}};
    const std::string work = path("made-elsewhere.qrb");
    WriteFileBytes(work, qrbtest::BuildImportQrb(spec));
    const json shown = infoJson(work);
    // Info keeps the stored order, so the anchor at 2000 ms comes first. Byte 80 is the euro sign
    // in Windows-1252; the undefined 81 is shown as U+0081, which lets it be turned back into the
    // same byte later.
    EXPECT_EQ(shown["anchors"][0]["label"], "x\xC2\x81y \xC2\xA4 \xE2\x82\xAC");
    EXPECT_EQ(shown["anchors"][1]["label"], "caf\xC3\xA9");
    const RunResult text = Qrb({"info", work});
    EXPECT_NE(text.out.find("\"caf\xC3\xA9\""), std::string::npos) << text.out;
    // An edit elsewhere writes the untouched labels back as they were, in time order.
    ASSERT_EQ(Qrb({"anchors", work, "--loop", "1,2"}).exitCode, 0);
    EXPECT_EQ(storedLabels(work), (std::vector<std::string>{"caf\xE9", "x\x81y \xA4 \x80"}));
    for (const char* name : {"l.txt", "l.cue"}) {
        // Edits run in the order given, so the export still sees the anchors that --clear then
        // removes. The import below can therefore get the labels only from the label file.
        ASSERT_EQ(Qrb({"anchors", work, "--export", path(name), "--clear"}).exitCode, 0);
        EXPECT_TRUE(storedLabels(work).empty());
        ASSERT_EQ(Qrb({"anchors", work, "--import", path(name)}).exitCode, 0);
        EXPECT_EQ(storedLabels(work), (std::vector<std::string>{"caf\xE9", "x\x81y \xA4 \x80"})) << name;
    }
    EXPECT_EQ(extracted(work), stream);
    // Another code page by iconv's name.
    ASSERT_EQ(Qrb({"anchors", work, "--clear", "--add", "1=\xD0\xB6", "--label-encoding", "KOI8-R"}).exitCode, 0);
    // The two UTF-8 bytes of the Cyrillic letter become the single byte D6 of KOI8-R. Info is
    // given the same option to turn it back; Windows-1252 would read D6 as another letter.
    EXPECT_EQ(storedLabels(work), (std::vector<std::string>{"\xD6"}));
    const RunResult r = Qrb({"info", "--json", "--label-encoding", "KOI8-R", work});
    EXPECT_EQ(json::parse(r.out)["anchors"][0]["label"], "\xD0\xB6");
}

TEST_F(ToolEditing, LoopPointsReadFromAFileAreWrittenBackInMilliseconds) {
    // Loop points of a file made elsewhere, and no loop stored as 0 or -1.
    struct LoopFile {
        // The values put in the file, then those expected after an edit that does not touch the
        // loop. An end of 0xFFFFFFFF beside a real start stays as it is, while 0 and 0 are
        // rewritten as 0xFFFFFFFF twice.
        std::uint32_t start, end;
        std::uint32_t writtenStart, writtenEnd;
    };
    for (const LoopFile& l : {LoopFile{5000, 5300, 5000, 5300}, LoopFile{1234, 0xFFFFFFFFu, 1234, 0xFFFFFFFFu},
                              LoopFile{0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu}}) {
        SCOPED_TRACE(l.start);
        qrbtest::ImportQrbSpec spec = monoStreamSpec();
        spec.loopStartMs = l.start;
        spec.loopEndMs = l.end;
        const std::string work = path("loop.qrb");
        WriteFileBytes(work, qrbtest::BuildImportQrb(spec));
        ASSERT_EQ(Qrb({"anchors", work, "--add", "1=cue"}).exitCode, 0);
        const std::vector<std::uint8_t> b = ReadFileBytes(work);
        // The loop points are read as stored, at offsets 24 and 28, because info shows 0 for no
        // loop and would hide which of the two forms was written.
        EXPECT_EQ(LoadBe32(b.data() + 24), l.writtenStart);
        EXPECT_EQ(LoadBe32(b.data() + 28), l.writtenEnd);
        // And again, through a copy with -o and no edit.
        ASSERT_EQ(Qrb({"anchors", work, "-o", path("copy.qrb")}).exitCode, 0);
        const std::vector<std::uint8_t> copy = ReadFileBytes(path("copy.qrb"));
        // The first edit may change how the loop is stored; writing the result once more must
        // change nothing at all.
        EXPECT_EQ(copy, b);
    }
}

TEST_F(ToolEditing, LongLabelsKeepTheirFirst32BytesWithOneLine) {
    const std::string work = copyOf(encodedWithCues(), "work.qrb");
    // The label is 32 + 8 = 40 bytes, the number the warning has to name. Cutting it is no
    // failure: the exit code stays 0 and the anchor is added.
    const std::string label = std::string(32, 'a') + "overflow";
    const RunResult r = Qrb({"anchors", work, "--add", "1=" + label});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_EQ(Lines(r.err).size(), 1u) << r.err;
    EXPECT_NE(r.err.find("40 bytes"), std::string::npos) << r.err;
    const std::vector<std::string> labels = storedLabels(work);
    ASSERT_EQ(labels.size(), 4u);
    // The new anchor at 1000 ms sorts between those at 500 and 1500 ms, hence index 2.
    EXPECT_EQ(labels[2], std::string(32, 'a'));
}

struct BadEdit {
    const char* name;
    std::vector<std::string> args;  // after FILE
    // 1 when the edit does not fit the file or a label file cannot be used, told in one line; 2
    // when the command line itself is wrong, which also prints the usage.
    int exitCode;
};

TEST_F(ToolEditing, BadEditsAndUnreadableInputsLeaveTheFileAsItWas) {
    const std::string work = copyOf(encodedWithCues(), "work.qrb");
    const std::vector<std::uint8_t> before = ReadFileBytes(work);
    const std::string badTxt = "0.5\tno second tab\n";
    WriteFileBytes(path("bad.txt"), std::vector<std::uint8_t>(badTxt.begin(), badTxt.end()));
    const std::string badCue = "FILE \"x\" MP3\n  TRACK 01 AUDIO\n    TITLE \"no index\"\n";
    WriteFileBytes(path("bad.cue"), std::vector<std::uint8_t>(badCue.begin(), badCue.end()));
    const std::string lateTxt = "9.0\t9.0\tlate\n";
    WriteFileBytes(path("late.txt"), std::vector<std::uint8_t>(lateTxt.begin(), lateTxt.end()));
    // The literal is split because a hex escape takes all hex digits that follow: unsplit, the b
    // would become part of the escape and the byte would be 1B.
    const std::string control = "0.5\t0.5\ta\x01" "b\n";
    WriteFileBytes(path("control.txt"), std::vector<std::uint8_t>(control.begin(), control.end()));
    // The sound lasts 2000 ms, so a loop end at 2.001 s is one millisecond too far. In the case
    // with an export first, out.txt must not appear either: label files may be written only once
    // all edits have succeeded. The listing checked in the loop below holds that rule.
    const BadEdit cases[] = {
        {"anchor past the end", {"--add", "2.5=late"}, 1},
        {"loop past the end", {"--loop", "1,2.001"}, 1},
        {"an edit fails after an export", {"--export", path("out.txt"), "--add", "9=late"}, 1},
        {"label file missing", {"--import", path("missing.txt")}, 1},
        {"label file malformed", {"--import", path("bad.txt")}, 1},
        {"cue sheet without an index", {"--import", path("bad.cue")}, 1},
        {"label file past the end", {"--import", path("late.txt")}, 1},
        {"label with a control byte", {"--import", path("control.txt")}, 1},
        {"remove a label none has", {"--remove", "nobody"}, 1},
        {"add without a label", {"--add", "1.5"}, 2},
        {"add with a bad time", {"--add", "soon=x"}, 2},
        {"loop with one time", {"--loop", "1"}, 2},
        {"loop ending before it starts", {"--loop", "1.5,1"}, 2},
        {"export of another kind", {"--export", path("x.wav")}, 2},
        {"unknown code page", {"--label-encoding", "NO-SUCH-CODE"}, 2},
        {"label outside the code page", {"--add", "1=\xE6\x97\xA5"}, 2},
    };
    for (const BadEdit& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{"anchors", work};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult r = Qrb(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        if (c.exitCode == 1) {
            EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
        } else {
            EXPECT_NE(r.err.find("Usage: qrb anchors"), std::string::npos) << r.err;
        }
        // The file is not copied anew between cases, so a case that changed it would fail here and
        // in those after it.
        EXPECT_EQ(ReadFileBytes(work), before);
        EXPECT_EQ(FilesIn(dir_), (std::vector<std::string>{"bad.cue", "bad.txt", "control.txt", "cues.qrb", "cues.wav",
                                                           "late.txt", "work.qrb"}));
    }
    // A file the module does not import.
    const std::string notQrb = path("cues.wav");
    // The bytes are taken before the command runs, to show that a refused input is not written to
    // either.
    const std::vector<std::uint8_t> wav = ReadFileBytes(notQrb);
    const RunResult r = Qrb({"anchors", notQrb, "--add", "1=x"});
    ExpectOneFailureLine(r, notQrb);
    EXPECT_EQ(ReadFileBytes(notQrb), wav);
}

// Anchors and loop points pass through sample frames of the new rate on the way, and must come
// back at the same milliseconds.
TEST_F(ToolEditing, EncodingAQrbFileAgainKeepsItsAnchorsAndLoopPointsAtTheirTimes) {
    const std::string work = copyOf(encodedWithCues(), "work.qrb");
    // Times off the frames of every rate below, so that a frame rounded the
    // wrong way shows as a millisecond lost.
    ASSERT_EQ(Qrb({"anchors", work, "--add", "1.001=odd", "--loop", "0.751,1.249"}).exitCode, 0);
    // The rate and bit rate are what info must report. Without --rate the file keeps its 22050 Hz;
    // without --bitrate the 11025 Hz case must come out at 64 kbps.
    struct Encoding {
        std::vector<std::string> options;
        std::int32_t rate;
        std::int32_t kbps;
    };
    for (const Encoding& e : {Encoding{{"--rate", "44100", "--bitrate", "128"}, 44100, 128},
                              Encoding{{"--bitrate", "96"}, 22050, 96}, Encoding{{"--rate", "11025"}, 11025, 64}}) {
        SCOPED_TRACE(e.rate);
        std::vector<std::string> args{"encode", work, "-o", path("again.qrb")};
        args.insert(args.end(), e.options.begin(), e.options.end());
        const RunResult r = Qrb(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const json j = infoJson(path("again.qrb"));
        EXPECT_EQ(j["sampleRate"], e.rate);
        EXPECT_EQ(j["mpeg"]["maxBitRateKbps"], e.kbps);
        EXPECT_EQ(Qrb({"verify", path("again.qrb")}).exitCode, 0);
        expectShows(path("again.qrb"), {{0, "start"}, {500, "middle"}, {1001, "odd"}, {1500, "three quarters"}},
                    751, 1249);
    }
}

}  // namespace
}  // namespace qrbtooltest
