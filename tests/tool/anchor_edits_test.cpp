// Anchors edited by name, time and number: --rename, --move, --remove
// @TIME and --remove '#N' beside --remove LABEL, on files whose labels
// repeat; an anchor the file holds already and an edit that names no
// anchor or too many are refused in one line, the file byte for byte as
// it was.
#include "tool_fixture.h"

namespace qrbtooltest {
namespace {


// Every test starts from a file with four anchors in time order: #1 take at 250 ms, #2 take at
// 500, #3 other at 500 and #4 take at 1000. The expected lists below are all worked out from
// these.
class AnchorEdits : public ToolTest {
protected:
    void SetUp() override {
        ToolTest::SetUp();
        work_ = path("repeats.qrb");
        // "take" three times, twice at one time.
        const RunResult r = Qrb({"anchors", encodedWithCues("cues.qrb"), "--clear", "--add", "0.25=take", "--add",
                                 "0.5=take", "--add", "0.5=other", "--add", "1=take", "-o", work_});
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so no case is
        // judged on a file that was not made.
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    // Sends the result to out.qrb, so work_ keeps its four anchors and the cases do not build on
    // each other.
    std::vector<Anchor> edited(std::vector<std::string> edits) {
        edits.insert(edits.end(), {"-o", path("out.qrb")});
        return anchorsOf(work_, edits);
    }
    std::string work_;
};

TEST_F(AnchorEdits, EditsNameAnchorsByLabelTimeAndNumber) {
    const struct {
        const char* name;
        std::vector<std::string> edits;
        std::vector<Anchor> after;
    } cases[] = {
        {"remove by label", {"--remove", "take"}, {{500, "other"}}},
        {"remove by time", {"--remove", "@0.5"}, {{250, "take"}, {1000, "take"}}},
        {"remove by number", {"--remove", "#3"}, {{250, "take"}, {500, "take"}, {1000, "take"}}},
        {"remove the last by number", {"--remove", "#4"}, {{250, "take"}, {500, "take"}, {500, "other"}}},
        {"rename by label", {"--rename", "take=cut"}, {{250, "cut"}, {500, "cut"}, {500, "other"}, {1000, "cut"}}},
        {"rename by number", {"--rename", "#1=first"}, {{250, "first"}, {500, "take"}, {500, "other"}, {1000, "take"}}},
        {"rename by time", {"--rename", "@1000ms=caf\xC3\xA9"},
         {{250, "take"}, {500, "take"}, {500, "other"}, {1000, "caf\xC3\xA9"}}},
        {"move by number", {"--move", "#2=1.5"}, {{250, "take"}, {500, "other"}, {1000, "take"}, {1500, "take"}}},
        {"move by label", {"--move", "other=0.1"}, {{100, "other"}, {250, "take"}, {500, "take"}, {1000, "take"}}},
        {"in the order given", {"--remove", "#1", "--remove", "#1"}, {{500, "other"}, {1000, "take"}}},
        {"a label that looks like neither", {"--add", "0=@x", "--remove", "@x"},
         {{250, "take"}, {500, "take"}, {500, "other"}, {1000, "take"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectAnchors(edited(c.edits), c.after);
    }
}

// Exit 2 marks an argument that is wrong in itself, exit 1 one that only the file's anchors rule
// out. In "added twice" the first --add is fine and the second is refused, so neither may reach
// the file.
TEST_F(AnchorEdits, RefusedEditsLeaveTheFileAsItWas) {
    const std::vector<std::uint8_t> before = ReadFileBytes(work_);
    const struct {
        const char* name;
        std::vector<std::string> edits;
        int exitCode;
        const char* said;
    } cases[] = {
        {"an anchor the file holds", {"--add", "0.5=other"}, 1, "the file holds the anchor \"other\" at 500 ms already"},
        {"added twice", {"--add", "2=x", "--add", "2=x"}, 1, "the file holds the anchor \"x\" at 2000 ms already"},
        {"a move onto one", {"--move", "#1=0.5"}, 1, "the file holds the anchor \"take\" at 500 ms already"},
        {"a move of several", {"--move", "take=1.5"}, 1, "3 anchors are labelled \"take\"; --move takes one"},
        {"no anchor at the time", {"--remove", "@0.3"}, 1, "no anchor is at 300 ms"},
        {"no anchor of the number", {"--rename", "#5=x"}, 1, "no anchor is number 5"},
        {"number 0", {"--remove", "#0"}, 2, "anchors are numbered from 1"},
        {"a tab", {"--add", "1=a\tb"}, 2, "holds a control character (\\x09)"},
        {"a tab by rename", {"--rename", "take=a\tb"}, 2, "holds a control character (\\x09)"},
        {"rename without a new label", {"--rename", "take"}, 2, "is not OLD=NEW"},
        {"move without a time", {"--move", "take=soon"}, 2, "is not a time"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No -o is given, so work_ is both the input and the file an accepted edit would change.
        std::vector<std::string> args{"anchors", work_};
        args.insert(args.end(), c.edits.begin(), c.edits.end());
        const RunResult r = Qrb(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        if (c.exitCode == 1) ExpectOneFailureLine(r, work_);
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        // Compared with the bytes read before the loop, so a change by one case cannot become the
        // start of the next.
        EXPECT_EQ(ReadFileBytes(work_), before);
    }
}

}  // namespace
}  // namespace qrbtooltest
