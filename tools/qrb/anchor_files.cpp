/*
 * Turns anchors and an optional loop into label text and back. Reading picks a parser by the
 * file's extension, takes the lines one by one from LabelFileLines and fills a LabelFileContent,
 * with a ToolError naming the line where one cannot be understood. ReadAudacity settles each line
 * as it comes, while ReadCue gathers all tracks first and chooses among them once every FILE line
 * is known. AnchorFileText is the way back and builds the whole text in memory. The two directions
 * depend on each other: the loop's label, the REM keys and the quoting have to match for a file to
 * read back as it was written.
 */
#include "anchor_files.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "anchor_choice.h"
#include "hostkit/core/bytes_and_units.h"
#include "label_file_lines.h"
#include "label_intake.h"
#include "tool_error.h"

namespace qrbtool {

namespace {

constexpr std::uint64_t kCueFramesPerSecond = 75;
constexpr std::uint64_t kSecondsPerMinute = 60;
// Only AnchorFileText holds to this limit, which keeps track numbers to two digits; ReadCue takes
// however many tracks a sheet has.
constexpr std::size_t kMaxCueTracks = 99;
// The most digits of a CUE time's minutes taken; more cannot be a QRB time.
constexpr std::size_t kMaxMinuteDigits = 8;
constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";
// The REM lines of ours: a CUE track's exact time, and the loop.
constexpr char kCueMsRem[] = "QRB_MS";
constexpr char kCueLoopRem[] = "QRB_LOOP";
// The region label that carries the loop in a label file.
constexpr char kLoopLabel[] = "loop";

std::string Lower(std::string s) {
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // UTF-8 bytes from 0x80 up are where char is signed.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return std::string();
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

std::string LineError(std::size_t number, const std::string& what) {
    return "line " + std::to_string(number) + ": " + what;
}

// A label holds no control character; the line that holds one is named.
void CheckLabel(const std::string& path, std::size_t line, const std::string& label) {
    const std::size_t at = ControlCharacterAt(label);
    if (at == std::string::npos) return;
    // Room for a backslash, an x, two hex digits and the NUL. The cast to unsigned char below
    // keeps a byte from 0x80 up from being sign-extended and printed as eight digits.
    char code[8];
    std::snprintf(code, sizeof(code), "\\x%02X", static_cast<unsigned char>(label[at]));
    throw ToolError(path, LineError(line, std::string("the label holds a control character (") + code +
                                              "), which labels cannot hold"));
}

// Seconds as plain decimal digits, rounded to the nearest millisecond: "1.2346" gives 1235. ms is
// set only on success.
bool SecondsToMs(const std::string& text, std::uint32_t& ms) {
    const std::string t = Trim(text);
    if (t.empty()) return false;
    // Only digits and dots pass, which shuts out what strtod would otherwise take: signs,
    // exponents, hexadecimal, "inf" and "nan".
    for (const char c : t)
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.') return false;
    char* end = nullptr;
    const double seconds = std::strtod(t.c_str(), &end);
    // strtod has to use up the whole text, so "1.2.3" and a lone "." fail here. A run of digits
    // too long for a double becomes infinite and fails too.
    if (end != t.c_str() + t.size() || !std::isfinite(seconds) || seconds < 0) return false;
    const double rounded = std::round(seconds * hostkit::kMsPerSecondReal);
    // The range is checked before the cast, since converting a double that does not fit into an
    // unsigned integer is undefined.
    if (rounded > kMaxAnchorMs) return false;
    ms = static_cast<std::uint32_t>(rounded);
    return true;
}

// The sound's name without folder and extension, as a CUE FILE names it.
std::string Stem(const std::string& name) {
    // Both kinds of slash count, as a sheet may come from Windows. Only the last extension goes,
    // and a leading dot is kept: "Music/Take.One.mp3" gives "take.one" and ".hidden" stays whole.
    // The result is lower case, so names match whatever their case.
    const auto slash = name.find_last_of("/\\");
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    const auto dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0) base.erase(dot);
    return Lower(base);
}

// A line whose end lies after its start is a region. A region labelled exactly "loop" becomes the
// loop, any other region becomes an anchor at its start, and everything else is a point. So a
// point labelled "loop" stays an anchor.
LabelFileContent ReadAudacity(const std::string& path, const LabelFileReading& how) {
    LabelFileContent content;
    LabelFileLines lines(path, how.codePage);
    std::size_t loopLine = 0, regions = 0;
    std::string firstRegion;
    for (std::string line; lines.next(line);) {
        const std::size_t number = lines.number();
        // Empty lines, and the frequency lines of spectral selections.
        if (Trim(line).empty() || line[0] == '\\') continue;
        const auto tab1 = line.find('\t');
        // The search for the second tab must not run when there is no first one: npos + 1 wraps to
        // 0 and would search from the start of the line. tab2 alone then tells whether both tabs
        // are there.
        const auto tab2 = tab1 == std::string::npos ? std::string::npos : line.find('\t', tab1 + 1);
        TextAnchor a;
        std::uint32_t endMs = 0;
        if (tab2 == std::string::npos || !SecondsToMs(line.substr(0, tab1), a.timeMs) ||
            !SecondsToMs(line.substr(tab1 + 1, tab2 - tab1 - 1), endMs))
            throw ToolError(path, LineError(number, "not a label: start, end and label, tab-separated"));
        // The label is all that follows the second tab, so a further tab is part of it and is left
        // for CheckLabel to judge.
        a.label = line.substr(tab2 + 1);
        CheckLabel(path, number, a.label);
        if (endMs > a.timeMs && a.label == kLoopLabel) {
            if (content.loop)
                throw ToolError(path, LineError(number, "a second loop region (the first is on line " +
                                                            std::to_string(loopLine) + ")"));
            // The loop is kept apart from the anchors and is not counted in regions, so the note
            // at the end does not speak of it. "1.0", "5.0", "loop" gives a loop from 1000 to 5000
            // ms.
            content.loop = TextLoop{a.timeMs, endMs};
            loopLine = number;
            continue;
        }
        if (endMs > a.timeMs && regions++ == 0) firstRegion = a.label;
        content.anchors.push_back(a);
    }
    if (regions > 0)
        std::fprintf(stderr, "qrb: %s: %zu region label%s (the first \"%s\") became anchors at %s start; the ends "
                             "were left out\n",
                     path.c_str(), regions, regions == 1 ? "" : "s", EchoedLabel(firstRegion).c_str(),
                     regions == 1 ? "its" : "their");
    // A file with a loop and no anchors is a valid result; only one with neither is refused.
    if (content.anchors.empty() && !content.loop) throw ToolError(path, "holds no labels");
    return content;
}

// The text of a quoted CUE field: between its first and its last double
// quote, with \" for a quote and \\ for a backslash; the rest of the line
// when it is not quoted.
std::string CueValue(const std::string& rest) {
    // Searching for the last quote lets unescaped quotes inside survive: "say "hi"" gives say
    // "hi". With a single quote in the line both searches find the same place, and the text is
    // taken as unquoted.
    const auto open = rest.find('"');
    const auto close = rest.rfind('"');
    if (open == std::string::npos || close == open) return Trim(rest);
    std::string out;
    for (std::size_t i = open + 1; i < close; ++i) {
        // The bound on i + 1 keeps the closing quote from being read as an escaped one, so a title
        // that ends in a lone backslash keeps it. A backslash before any other character is
        // ordinary text.
        if (rest[i] == '\\' && i + 1 < close && (rest[i + 1] == '"' || rest[i + 1] == '\\')) {
            out.push_back(rest[++i]);
            continue;
        }
        out.push_back(rest[i]);
    }
    return out;
}

// The file a FILE line names: its quoted name, or the first word.
std::string CueFileName(const std::string& rest) {
    const auto open = rest.find('"');
    if (open != std::string::npos) {
        // Unlike CueValue this stops at the second quote and leaves backslashes alone, so a
        // Windows path keeps the separators that Stem cuts at.
        const auto close = rest.find('"', open + 1);
        if (close != std::string::npos) return rest.substr(open + 1, close - open - 1);
    }
    std::istringstream fields(rest);
    std::string name;
    fields >> name;
    return name;
}

// True for one to `most` decimal digits. The length limit also keeps the stoull and stoul calls
// that follow from throwing on an empty or oversized number.
bool Digits(const std::string& s, std::size_t most) {
    if (s.empty() || s.size() > most) return false;
    return std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

// mm:ss:ff with seconds below 60 and frames below 75.
bool CueTime(const std::string& text, std::uint32_t& ms) {
    const auto c1 = text.find(':');
    const auto c2 = c1 == std::string::npos ? std::string::npos : text.find(':', c1 + 1);
    if (c2 == std::string::npos) return false;
    const std::string m = text.substr(0, c1), s = text.substr(c1 + 1, c2 - c1 - 1), f = text.substr(c2 + 1);
    if (!Digits(m, kMaxMinuteDigits) || !Digits(s, 2) || !Digits(f, 2)) return false;
    const std::uint64_t minutes = std::stoull(m), seconds = std::stoull(s), frames = std::stoull(f);
    if (seconds >= kSecondsPerMinute || frames >= kCueFramesPerSecond) return false;
    // With at most eight digits of minutes the total and its product with 1000 stay far inside 64
    // bits, so the range can be checked after the sum.
    const std::uint64_t total = (minutes * kSecondsPerMinute + seconds) * kCueFramesPerSecond + frames;
    // Half the divisor is added to round to the nearest millisecond. 01:02:37 is 62 * 75 + 37 =
    // 4687 frames, and (4687000 + 37) / 75 gives 62493 ms.
    const std::uint64_t exact = (total * hostkit::kMsPerSecond + kCueFramesPerSecond / 2) / kCueFramesPerSecond;
    if (exact > static_cast<std::uint64_t>(kMaxAnchorMs)) return false;
    ms = static_cast<std::uint32_t>(exact);
    return true;
}

// A track as gathered in the first pass of ReadCue. indexLine stays 0 until an INDEX 01 is read,
// which is how a missing or a second one is noticed. exact tells whether a REM gave a time, since
// 0 ms is itself a valid time.
struct CueTrack {
    TextAnchor anchor;
    std::size_t file = 0;  // which FILE it follows
    std::size_t indexLine = 0;
    bool exact = false;
    std::uint32_t exactMs = 0;
    std::size_t line = 0;
};

// Works in two passes: the lines are gathered into tracks and file names, then the tracks of one
// FILE become anchors. A TITLE, INDEX or REM QRB_MS line applies to the latest TRACK, so the order
// of lines matters. The caller opens the lines, which lets a file and a text in memory share this
// code.
LabelFileContent ReadCue(const std::string& path, LabelFileLines& lines, const LabelFileReading& how) {
    LabelFileContent content;
    std::vector<CueTrack> tracks;
    std::vector<std::string> files;
    for (std::string raw; lines.next(raw);) {
        const std::size_t number = lines.number();
        const std::string line = Trim(raw);
        const auto space = line.find_first_of(" \t");
        const std::string word = Lower(line.substr(0, space));
        const std::string rest = space == std::string::npos ? std::string() : Trim(line.substr(space));
        if (word == "rem") {
            std::istringstream fields(rest);
            std::string key;
            fields >> key;
            std::uint64_t a = 0, b = 0;
            // Keywords are matched in any case, but the REM keys only as written. A REM that does
            // not fit, such as a loop whose end is not after its start, is passed over as an
            // ordinary remark, and a later valid loop replaces an earlier one.
            if (key == kCueLoopRem && fields >> a >> b && a < b && b <= static_cast<std::uint64_t>(kMaxAnchorMs)) {
                content.loop = TextLoop{static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b)};
            } else if (key == kCueMsRem && !tracks.empty() && fields >> a && a <= static_cast<std::uint64_t>(kMaxAnchorMs)) {
                tracks.back().exact = true;
                tracks.back().exactMs = static_cast<std::uint32_t>(a);
            }
        } else if (word == "file") {
            files.push_back(CueFileName(rest));
        } else if (word == "track") {
            CueTrack t;
            // A track belongs to the FILE line last seen before it. Tracks ahead of any FILE count
            // to the first, which also makes a sheet without a FILE line work, as wanted is 0
            // then.
            t.file = files.empty() ? 0 : files.size() - 1;
            t.line = number;
            tracks.push_back(t);
        } else if (tracks.empty()) {
            continue;  // the sheet's own TITLE, PERFORMER, CATALOG and the like
        } else if (word == "title") {
            tracks.back().anchor.label = CueValue(rest);
            CheckLabel(path, number, tracks.back().anchor.label);
        } else if (word == "index") {
            std::istringstream fields(rest);
            std::string index, time;
            fields >> index >> time;
            if (!Digits(index, 2)) throw ToolError(path, LineError(number, "INDEX needs a number and a time"));
            if (std::stoul(index) != 1) continue;  // INDEX 00 (the pause before) and 02 on
            CueTrack& t = tracks.back();
            if (t.indexLine != 0)
                throw ToolError(path, LineError(number, "a second INDEX 01 in the track of line " +
                                                            std::to_string(t.line)));
            if (!CueTime(time, t.anchor.timeMs))
                throw ToolError(path, LineError(number, "INDEX 01 needs a time mm:ss:ff (seconds below 60, "
                                                        "frames below 75)"));
            t.indexLine = number;
        }
        // PERFORMER, SONGWRITER, FLAGS, ISRC, PREGAP and the like hold no anchor.
    }
    if (tracks.empty() && !content.loop) throw ToolError(path, "holds no tracks");
    // Of several FILEs, the tracks of the one that names this sound.
    std::size_t wanted = 0;
    // With one FILE or none the name is not compared, so a renamed sound still takes its sheet.
    // Where several FILEs share the name, the first one counts.
    if (files.size() > 1) {
        const std::string stem = Stem(how.soundName);
        const auto match = std::find_if(files.begin(), files.end(), [&](const std::string& f) { return Stem(f) == stem; });
        if (match == files.end())
            throw ToolError(path, "the sheet names " + std::to_string(files.size()) + " files and none of them is \"" +
                                      Stem(how.soundName) + "\" (this file's name without folder and extension)");
        wanted = static_cast<std::size_t>(match - files.begin());
    }
    for (const CueTrack& t : tracks) {
        // Tracks of other files are skipped before the check for INDEX 01, so one without it does
        // no harm there. A malformed INDEX line has already thrown in the first pass, whichever
        // file it belongs to.
        if (t.file != wanted) continue;
        if (t.indexLine == 0) throw ToolError(path, LineError(t.line, "the track has no INDEX 01"));
        TextAnchor a = t.anchor;
        // The exact time counts where it lies within a frame of the index,
        // so that a sheet edited elsewhere keeps its new index.
        const std::uint32_t frameMs = static_cast<std::uint32_t>(hostkit::kMsPerSecond / kCueFramesPerSecond) + 1;
        // The larger is taken first because the values are unsigned and would wrap. frameMs is
        // 1000 / 75 + 1 = 14. A time of 1500 ms is written as frame 113, which reads back as 1507;
        // the 7 ms between lie within the 14, so the REM's 1500 is restored.
        const std::uint32_t apart = t.exactMs > a.timeMs ? t.exactMs - a.timeMs : a.timeMs - t.exactMs;
        if (t.exact && apart <= frameMs)
            a.timeMs = t.exactMs;
        else if (t.exact)
            std::fprintf(stderr, "qrb: %s: line %zu: REM QRB_MS %u and INDEX 01 (%u ms) differ by more than a CUE "
                                 "frame; INDEX 01 counts\n",
                         path.c_str(), t.indexLine, t.exactMs, a.timeMs);
        content.anchors.push_back(a);
    }
    // Tracks may exist and still leave no anchors, when all of them belong to files other than the
    // wanted one.
    if (content.anchors.empty() && !content.loop) throw ToolError(path, "holds no tracks");
    return content;
}

// A CUE field quoted: a quote inside as \" and a backslash as \\.
std::string CueQuoted(const std::string& text) {
    // The counterpart of CueValue, which undoes both escapes. The backslash has to be escaped as
    // well, or a label holding a backslash followed by a quote would come back without its
    // backslash.
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out + "\"";
}

}  // namespace

bool AnchorFileKindOf(const std::string& path, AnchorFileKind& kind) {
    const auto dot = path.rfind('.');
    const auto slash = path.rfind('/');
    // A dot ahead of the last slash belongs to a folder's name: "set.cue/list" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    const std::string ext = Lower(path.substr(dot));
    if (ext == ".txt") kind = AnchorFileKind::AudacityLabels;
    else if (ext == ".cue") kind = AnchorFileKind::CueSheet;
    else return false;
    return true;
}

LabelFileContent ReadAnchorFile(const std::string& path, const LabelFileReading& how) {
    AnchorFileKind kind = AnchorFileKind::AudacityLabels;
    if (!AnchorFileKindOf(path, kind)) throw ToolError(path, "is neither a .txt label file nor a .cue sheet");
    if (kind == AnchorFileKind::AudacityLabels) return ReadAudacity(path, how);
    LabelFileLines lines(path, how.codePage);
    return ReadCue(path, lines, how);
}

LabelFileContent ReadCueSheetText(const std::string& name, const std::string& text, const LabelFileReading& how) {
    LabelFileLines lines(name, text, how.codePage);
    return ReadCue(name, lines, how);
}

// Builds the text and writes no file; path serves only for messages. Anchors are written in the
// order given, without sorting.
std::string AnchorFileText(const std::string& path, AnchorFileKind kind, const LabelFileContent& content,
                           const std::string& soundName, bool byteOrderMark) {
    const std::vector<TextAnchor>& anchors = content.anchors;
    std::string out = byteOrderMark ? kUtf8Bom : "";
    char text[96];
    if (kind == AnchorFileKind::AudacityLabels) {
        // Starts as true when there is no loop, so writeLoop, which reads the optional unchecked,
        // runs only when there is one and only once.
        bool loopWritten = !content.loop;
        const auto writeLoop = [&] {
            std::snprintf(text, sizeof(text), "%.6f\t%.6f\t%s\n", content.loop->startMs / hostkit::kMsPerSecondReal,
                          content.loop->endMs / hostkit::kMsPerSecondReal, kLoopLabel);
            out += text;
            loopWritten = true;
        };
        for (std::size_t i = 0; i < anchors.size(); ++i) {
            const std::string& label = anchors[i].label;
            if (ControlCharacterAt(label) != std::string::npos)
                throw ToolError(path, "anchor " + std::to_string(i + 1) +
                                          "'s label holds a tab, a line break or another control character, which "
                                          "a label file cannot");
            // The loop goes before the first anchor that is later than its start, and after one at
            // the same time. With anchors at 1000 and 3000 ms, a loop from 2000 is written between
            // them.
            if (!loopWritten && content.loop->startMs < anchors[i].timeMs) writeLoop();
            // A point label: its end is its start.
            const double seconds = anchors[i].timeMs / hostkit::kMsPerSecondReal;
            // Only the numbers pass through the fixed buffer. The label is appended to the string
            // itself, as its length has no bound here and snprintf would cut it short.
            std::snprintf(text, sizeof(text), "%.6f\t%.6f\t", seconds, seconds);
            out += text + label + "\n";
        }
        if (!loopWritten) writeLoop();
        return out;
    }
    if (anchors.size() > kMaxCueTracks)
        throw ToolError(path, "a CUE sheet holds at most 99 tracks, and there are " + std::to_string(anchors.size()) +
                                  " anchors");
    // ReadCue passes over this remark although it starts with the same key: no track has begun
    // yet, and no number follows the key.
    out += "REM " + std::string(kCueMsRem) + " lines hold each track's time in milliseconds\n";
    if (content.loop)
        out += "REM " + std::string(kCueLoopRem) + " " + std::to_string(content.loop->startMs) + " " +
               std::to_string(content.loop->endMs) + "\n";
    out += "FILE " + CueQuoted(soundName) + " MP3\n";
    for (std::size_t i = 0; i < anchors.size(); ++i) {
        const std::string& label = anchors[i].label;
        if (label.find_first_of("\r\n") != std::string::npos)
            throw ToolError(path, "anchor " + std::to_string(i + 1) +
                                      "'s label holds a line break, which a CUE sheet cannot");
        if (ControlCharacterAt(label) != std::string::npos)
            throw ToolError(path, "anchor " + std::to_string(i + 1) +
                                      "'s label holds a control character, which a CUE sheet cannot");
        const std::uint64_t ms = anchors[i].timeMs;
        // Rounds to the nearest frame: 62493 ms gives (4686975 + 500) / 1000 = 4687 frames,
        // written as 01:02:37. The rounding loses up to 7 ms, which the REM line above the index
        // makes good.
        const std::uint64_t frames = (ms * kCueFramesPerSecond + hostkit::kMsPerSecond / 2) / hostkit::kMsPerSecond;
        std::snprintf(text, sizeof(text), "  TRACK %02u AUDIO\n", static_cast<unsigned>(i + 1));
        out += text;
        out += "    TITLE " + CueQuoted(label) + "\n";
        out += "    REM " + std::string(kCueMsRem) + " " + std::to_string(ms) + "\n";
        // %02 sets a least width, so minutes past 99 simply take more digits; CueTime reads up to
        // eight.
        std::snprintf(text, sizeof(text), "    INDEX 01 %02llu:%02llu:%02llu\n",
                      static_cast<unsigned long long>(frames / kCueFramesPerSecond / kSecondsPerMinute),
                      static_cast<unsigned long long>(frames / kCueFramesPerSecond % kSecondsPerMinute),
                      static_cast<unsigned long long>(frames % kCueFramesPerSecond));
        out += text;
    }
    return out;
}

}  // namespace qrbtool
