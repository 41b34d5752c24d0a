// One model of label text: labels are bytes in the host's code page, shown
// decoded wherever they are shown (info, anchors, plot, JSON) and taken
// into the code page from wherever text comes (--add, label files, a WAV's
// labl names in UTF-8 or in the code page). What cannot be stored as it is
// gets a line: a cut, a character the code page lacks; what is stored is
// what is shown.
#include <filesystem>

#include "tool_fixture.h"
#include "tools/qrb/analysis.h"

namespace qrbtooltest {
namespace {

using nlohmann::json;

class LabelText : public ToolTest {
protected:
    std::vector<std::string> labels(const std::string& qrb, const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args{"info", "--json", qrb};
        args.insert(args.end(), extra.begin(), extra.end());
        const RunResult r = Qrb(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::vector<std::string> list;
        const json j = json::parse(r.out, nullptr, false);
        for (const json& a : j["anchors"]) list.push_back(a["label"]);
        return list;
    }
    // The stored bytes of each label, as the header holds them.
    std::vector<std::string> storedLabels(const std::string& qrb) {
        std::vector<std::string> list;
        const std::vector<std::uint8_t> bytes = ReadFileBytes(qrb);
        const qrbtool::HeaderView header = qrbtool::ReadHeaderView(bytes.data(), bytes.size(), bytes.size());
        for (const auto& a : header.anchors) list.push_back(a.label);
        return list;
    }
    // The anchor markers of a plot's SVG: its red strokes.
    static std::size_t SvgMarkers(const std::string& file) {
        const std::vector<std::uint8_t> bytes = ReadFileBytes(file);
        const std::string svg(bytes.begin(), bytes.end());
        const std::string red = "stroke:rgb(100%,0%,0%)";
        std::size_t n = 0;
        for (std::size_t at = svg.find(red); at != std::string::npos; at = svg.find(red, at + 1)) ++n;
        return n;
    }
    // The texts of a plot's SVG.
    static std::vector<std::string> SvgTexts(const std::string& file) {
        const std::vector<std::uint8_t> bytes = ReadFileBytes(file);
        const std::string svg(bytes.begin(), bytes.end());
        std::vector<std::string> texts;
        for (std::size_t at = svg.find("<text "); at != std::string::npos; at = svg.find("<text ", at + 1)) {
            const std::size_t begin = svg.find('>', at) + 1;
            texts.push_back(svg.substr(begin, svg.find("</text>", begin) - begin));
        }
        return texts;
    }
};

TEST_F(LabelText, PlotDrawsEveryLabelMarkerAndTheTimeAxisInThePngAndTheSvg) {
    // Labels in Windows-1252 beyond ASCII, and UTF-8 labels from a WAV.
    const std::string wav = makeSound("utf8.wav", {"--cue", "4410:\xC3\xBC" "ber", "--cue", "17640:\xC3\xB1" "and\xC3\xBA"});
    ASSERT_EQ(Qrb({"encode", wav, "-o", path("utf8.qrb")}).exitCode, 0);
    const std::string cp1252 = path("cp1252.qrb");
    ASSERT_EQ(Qrb({"anchors", path("utf8.qrb"), "--clear", "--add", "0.25=caf\xC3\xA9", "--add", "0.75=na\xC3\xAFve",
                   "--add", "1.25=\xC3\x9C", "--add", "1.75=\xE2\x82\xAC", "-o", cp1252})
                  .exitCode,
              0);
    EXPECT_EQ(storedLabels(cp1252), (std::vector<std::string>{"caf\xE9", "na\xEFve", "\xDC", "\x80"}));
    const struct {
        std::string qrb;
        std::vector<std::string> labels;
    } cases[] = {
        {cp1252, {"caf\xC3\xA9", "na\xC3\xAFve", "\xC3\x9C", "\xE2\x82\xAC"}},
        {path("utf8.qrb"), {"\xC3\xBC" "ber", "\xC3\xB1" "and\xC3\xBA"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.qrb);
        EXPECT_EQ(labels(c.qrb), c.labels);
        ASSERT_EQ(Qrb({"plot", c.qrb, "-o", path("p.png")}).exitCode, 0);
        EXPECT_EQ(RedRuns(path("p.png")), static_cast<int>(c.labels.size()));
        ASSERT_EQ(Qrb({"plot", c.qrb, "-o", path("p.svg")}).exitCode, 0);
        const std::vector<std::string> texts = SvgTexts(path("p.svg"));
        EXPECT_EQ(SvgMarkers(path("p.svg")), c.labels.size());
        std::vector<std::string> want = c.labels;
        for (const char* tick : {"0.00 s", "1.00 s", "2.00 s"}) want.push_back(tick);
        for (const std::string& w : want)
            EXPECT_NE(std::find(texts.begin(), texts.end(), w), texts.end()) << w;
    }
}

TEST_F(LabelText, EncodeTakesUtf8AndCodePageNamesAndSaysWhatItCuts) {
    const std::string longName(49, 'n');
    const std::string wav = makeSound("names.wav", {"--cue", "0:caf\xC3\xA9", "--cue", "2205:na\xEFve", "--cue",
                                                     "4410:" + longName, "--cue", "6615:snow \xE2\x98\x83"});
    const RunResult r = Qrb({"encode", wav, "-o", path("names.qrb")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Lines(r.err), (std::vector<std::string>{
                                "qrb: " + wav + ": the label \"" + std::string(32, 'n') +
                                    "...\" is 49 bytes long; the file keeps its first 32",
                                "qrb: " + wav + ": the label \"snow \xE2\x98\x83\" holds characters WINDOWS-1252 "
                                                "cannot write or labels cannot hold; each is stored as \"?\""}));
    EXPECT_EQ(labels(path("names.qrb")),
              (std::vector<std::string>{"caf\xC3\xA9", "na\xC3\xAFve", std::string(32, 'n'), "snow ?"}));
    // Labels named as another code page, and stored in UTF-8.
    ASSERT_EQ(Qrb({"encode", wav, "-o", path("latin2.qrb"), "--source-label-encoding", "ISO-8859-2",
                   "--label-encoding", "UTF-8"})
                  .exitCode,
              0);
    const std::vector<std::string> latin2 = labels(path("latin2.qrb"), {"--label-encoding", "UTF-8"});
    ASSERT_EQ(latin2.size(), 4u);
    EXPECT_EQ(latin2[1], "na\xC4\x8Fve");  // 0xEF is d with caron in ISO-8859-2
    EXPECT_EQ(storedLabels(path("latin2.qrb"))[1], "na\xC4\x8Fve");
}

TEST_F(LabelText, WhatIsShownIsWhatIsStored) {
    const std::string qrb = encodedWithCues("work.qrb");
    const std::vector<std::uint8_t> before = ReadFileBytes(qrb);
    // Code pages whose characters are not whole bytes are no code pages for labels.
    const std::vector<std::vector<std::string>> commands = {
        {"info", qrb},
        {"anchors", qrb},
        {"encode", path("cues.wav"), "-o", path("x.qrb")},
        {"decode", qrb, "-o", path("x.wav")},
        {"plot", qrb, "-o", path("x.png")},
    };
    for (std::vector<std::string> args : commands) {
        SCOPED_TRACE(args[0]);
        args.insert(args.end(), {"--label-encoding", "UTF-16LE"});
        const RunResult r = Qrb(args);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.err.find("qrb: --label-encoding: UTF-16LE is no code page for labels"), std::string::npos) << r.err;
    }
    // Control characters are refused at --add, naming them.
    for (const std::string label : {"ab\x01" "cd", "a\tb", "a\nb", "a\x7F"}) {
        const RunResult r = Qrb({"anchors", qrb, "--add", "1=" + label});
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.err.find("holds a control character"), std::string::npos) << r.err;
    }
    EXPECT_EQ(ReadFileBytes(qrb), before);
    // A cut in a code page of several bytes a character ends at a character.
    const struct {
        const char* encoding;
        std::string label;
        std::size_t stored;
    } cuts[] = {
        {"UTF-8", std::string(31, 'a') + "\xC3\xA9", 31},
        {"SHIFT_JIS", std::string(31, 'a') + "\xE6\x97\xA5", 31},
        {"GBK", "a" + std::string("\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD"
                                 "\xE6\x96\x87\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD\xE6\x96\x87"
                                 "\xE4\xB8\xAD\xE6\x96\x87"),
         31},
    };
    for (const auto& c : cuts) {
        SCOPED_TRACE(c.encoding);
        const RunResult r = Qrb({"anchors", qrb, "--clear", "--add", "1=" + c.label, "--label-encoding", c.encoding,
                                 "-o", path("cut.qrb")});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
        const std::string stored = storedLabels(path("cut.qrb"))[0];
        EXPECT_EQ(stored.size(), c.stored);
        const std::vector<std::string> shown = labels(path("cut.qrb"), {"--label-encoding", c.encoding});
        EXPECT_EQ(c.label.rfind(shown[0], 0), 0u) << shown[0];
        EXPECT_EQ(shown[0].find("\xEF\xBF\xBD"), std::string::npos) << shown[0];
    }
}

TEST_F(LabelText, ManyCutLabelsGiveTheirFirstLinesAndOneLineWithTheCount) {
    const std::string qrb = encodedWithCues("work.qrb");
    std::string text;
    for (int i = 0; i < 40; ++i) text += std::to_string(i * 0.01) + "\t0\t" + std::string(40, 'a' + i % 26) + "\n";
    WriteFileBytes(path("long.txt"), std::vector<std::uint8_t>(text.begin(), text.end()));
    const RunResult r = Qrb({"anchors", qrb, "--import", path("long.txt")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> lines = Lines(r.err);
    ASSERT_EQ(lines.size(), 6u) << r.err;
    EXPECT_EQ(lines[0], "qrb: " + qrb + ": the label \"" + std::string(32, 'a') +
                            "...\" is 40 bytes long; the file keeps its first 32");
    EXPECT_EQ(lines[5], "qrb: " + qrb + ": 35 more labels are longer than the file keeps (32 bytes); each was cut");
}

}  // namespace
}  // namespace qrbtooltest
