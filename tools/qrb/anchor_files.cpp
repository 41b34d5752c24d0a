#include "anchor_files.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "hostkit/core/bytes_and_units.h"
#include "tool_error.h"

namespace qrbtool {

namespace {

constexpr std::uint64_t kCueFramesPerSecond = 75;
constexpr std::uint64_t kSecondsPerMinute = 60;
constexpr std::size_t kMaxCueTracks = 99;
// The largest time a QRB anchor holds.
constexpr double kMaxMs = 4294967295.0;
constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";
// The REM line that carries a CUE track's exact time.
constexpr char kCueMsRem[] = "QRB_MS";

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return std::string();
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

std::vector<std::string> FileLines(const std::string& path) {
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    if (!in) throw ToolError(path, "cannot read the label file");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    if (in.bad()) throw ToolError(path, "cannot read the label file");
    if (!lines.empty() && lines[0].rfind(kUtf8Bom, 0) == 0) lines[0].erase(0, sizeof(kUtf8Bom) - 1);
    return lines;
}

std::string LineError(std::size_t number, const std::string& what) {
    return "line " + std::to_string(number) + ": " + what;
}

bool SecondsToMs(const std::string& text, std::uint32_t& ms) {
    const std::string t = Trim(text);
    if (t.empty()) return false;
    char* end = nullptr;
    const double seconds = std::strtod(t.c_str(), &end);
    if (end != t.c_str() + t.size() || !std::isfinite(seconds) || seconds < 0) return false;
    const double rounded = std::round(seconds * hostkit::kMsPerSecondReal);
    if (rounded > kMaxMs) return false;
    ms = static_cast<std::uint32_t>(rounded);
    return true;
}

std::vector<TextAnchor> ReadAudacity(const std::string& path) {
    std::vector<TextAnchor> anchors;
    const std::vector<std::string> lines = FileLines(path);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        // Empty lines, and the frequency lines of spectral selections.
        if (Trim(line).empty() || line[0] == '\\') continue;
        const auto tab1 = line.find('\t');
        const auto tab2 = tab1 == std::string::npos ? std::string::npos : line.find('\t', tab1 + 1);
        TextAnchor a;
        if (tab2 == std::string::npos || !SecondsToMs(line.substr(0, tab1), a.timeMs))
            throw ToolError(path, LineError(i + 1, "not a label: start, end and label, tab-separated"));
        a.label = line.substr(tab2 + 1);
        anchors.push_back(a);
    }
    return anchors;
}

// The text of a CUE field: what stands between the first and the last
// double quote, or the rest of the line when it is not quoted.
std::string CueValue(const std::string& rest) {
    const auto open = rest.find('"');
    const auto close = rest.rfind('"');
    if (open == std::string::npos || close == open) return Trim(rest);
    return rest.substr(open + 1, close - open - 1);
}

bool CueTime(const std::string& text, std::uint32_t& ms) {
    unsigned minutes = 0, seconds = 0, frames = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%u:%u:%u%c", &minutes, &seconds, &frames, &tail) != 3) return false;
    if (seconds >= kSecondsPerMinute || frames >= kCueFramesPerSecond) return false;
    const std::uint64_t total = (minutes * kSecondsPerMinute + seconds) * kCueFramesPerSecond + frames;
    const std::uint64_t exact = (total * hostkit::kMsPerSecond + kCueFramesPerSecond / 2) / kCueFramesPerSecond;
    if (exact > static_cast<std::uint64_t>(kMaxMs)) return false;
    ms = static_cast<std::uint32_t>(exact);
    return true;
}

std::vector<TextAnchor> ReadCue(const std::string& path) {
    struct Track {
        TextAnchor anchor;
        bool indexed = false;
        bool exact = false;
        std::uint32_t exactMs = 0;
        std::size_t line = 0;
    };
    std::vector<Track> tracks;
    const std::vector<std::string> lines = FileLines(path);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string line = Trim(lines[i]);
        const auto space = line.find_first_of(" \t");
        const std::string word = Lower(line.substr(0, space));
        const std::string rest = space == std::string::npos ? std::string() : Trim(line.substr(space));
        if (word == "track") {
            tracks.push_back(Track{});
            tracks.back().line = i + 1;
        } else if (tracks.empty()) {
            continue;  // the sheet's own TITLE, FILE and the like
        } else if (word == "title") {
            tracks.back().anchor.label = CueValue(rest);
        } else if (word == "index") {
            std::istringstream fields(rest);
            std::string number, time;
            fields >> number >> time;
            if (number != "01" && number != "1") continue;
            if (!CueTime(time, tracks.back().anchor.timeMs))
                throw ToolError(path, LineError(i + 1, "INDEX 01 needs a time mm:ss:ff"));
            tracks.back().indexed = true;
        } else if (word == "rem") {
            std::istringstream fields(rest);
            std::string key;
            std::uint64_t ms = 0;
            if (fields >> key >> ms && key == kCueMsRem && ms <= static_cast<std::uint64_t>(kMaxMs)) {
                tracks.back().exact = true;
                tracks.back().exactMs = static_cast<std::uint32_t>(ms);
            }
        }
    }
    std::vector<TextAnchor> anchors;
    for (const Track& t : tracks) {
        if (!t.indexed) throw ToolError(path, LineError(t.line, "the track has no INDEX 01"));
        TextAnchor a = t.anchor;
        // The exact time counts where it lies within a frame of the index,
        // so that a sheet edited elsewhere keeps its new index.
        const std::uint32_t frameMs = static_cast<std::uint32_t>(hostkit::kMsPerSecond / kCueFramesPerSecond) + 1;
        if (t.exact && (t.exactMs > a.timeMs ? t.exactMs - a.timeMs : a.timeMs - t.exactMs) <= frameMs)
            a.timeMs = t.exactMs;
        anchors.push_back(a);
    }
    return anchors;
}

std::string CueQuoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

bool AnchorFileKindOf(const std::string& path, AnchorFileKind& kind) {
    const auto dot = path.rfind('.');
    const auto slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    const std::string ext = Lower(path.substr(dot));
    if (ext == ".txt") kind = AnchorFileKind::AudacityLabels;
    else if (ext == ".cue") kind = AnchorFileKind::CueSheet;
    else return false;
    return true;
}

std::vector<TextAnchor> ReadAnchorFile(const std::string& path) {
    AnchorFileKind kind = AnchorFileKind::AudacityLabels;
    if (!AnchorFileKindOf(path, kind)) throw ToolError(path, "is neither a .txt label file nor a .cue sheet");
    return kind == AnchorFileKind::CueSheet ? ReadCue(path) : ReadAudacity(path);
}

std::string AnchorFileText(const std::string& path, AnchorFileKind kind, const std::vector<TextAnchor>& anchors,
                           const std::string& soundName) {
    std::string out;
    char text[64];
    if (kind == AnchorFileKind::AudacityLabels) {
        for (std::size_t i = 0; i < anchors.size(); ++i) {
            const std::string& label = anchors[i].label;
            if (label.find_first_of("\t\r\n") != std::string::npos)
                throw ToolError(path, "anchor " + std::to_string(i + 1) +
                                          "'s label holds a tab or line break, which a label file cannot");
            // A point label: its end is its start.
            const double seconds = anchors[i].timeMs / hostkit::kMsPerSecondReal;
            std::snprintf(text, sizeof(text), "%.6f\t%.6f\t", seconds, seconds);
            out += text + label + "\n";
        }
        return out;
    }
    if (anchors.size() > kMaxCueTracks)
        throw ToolError(path, "a CUE sheet holds at most 99 tracks, and there are " + std::to_string(anchors.size()) +
                                  " anchors");
    out += "REM " + std::string(kCueMsRem) + " lines hold each track's time in milliseconds\n";
    out += "FILE " + CueQuoted(soundName) + " MP3\n";
    for (std::size_t i = 0; i < anchors.size(); ++i) {
        const std::string& label = anchors[i].label;
        if (label.find_first_of("\r\n") != std::string::npos)
            throw ToolError(path, "anchor " + std::to_string(i + 1) +
                                      "'s label holds a line break, which a CUE sheet cannot");
        const std::uint64_t ms = anchors[i].timeMs;
        const std::uint64_t frames = (ms * kCueFramesPerSecond + hostkit::kMsPerSecond / 2) / hostkit::kMsPerSecond;
        std::snprintf(text, sizeof(text), "  TRACK %02u AUDIO\n", static_cast<unsigned>(i + 1));
        out += text;
        out += "    TITLE " + CueQuoted(label) + "\n";
        out += "    REM " + std::string(kCueMsRem) + " " + std::to_string(ms) + "\n";
        std::snprintf(text, sizeof(text), "    INDEX 01 %02llu:%02llu:%02llu\n",
                      static_cast<unsigned long long>(frames / kCueFramesPerSecond / kSecondsPerMinute),
                      static_cast<unsigned long long>(frames / kCueFramesPerSecond % kSecondsPerMinute),
                      static_cast<unsigned long long>(frames % kCueFramesPerSecond));
        out += text;
    }
    return out;
}

}  // namespace qrbtool
