// qrb info: the header fields, the description and anchors as the module
// imports them, and a summary of the MPEG frames of the data.
#include <nlohmann/json.hpp>

#include <cinttypes>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "qrb/analysis.h"
#include "qrb/commands/command.h"
#include "qrb/input_file.h"
#include "qrb/input_spool.h"
#include "qrb/label_intake.h"
#include "qrb/label_text.h"
#include "qrb/output_checks.h"
#include "qrb/report_json.h"
#include "qrb/tool_error.h"

namespace qrbtool {

namespace {

using nlohmann::ordered_json;

// Three decimals, so 1.5 becomes "1.500 s".
std::string Seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.3f s", s);
    return text;
}

// Reads the header fields from the same JSON object that --json prints, so the two forms cannot
// disagree. The keys must exist in what InfoJson builds: operator[] on a const object does not
// handle a missing key.
void PrintText(const std::string& path, const ordered_json& j, const AnchorList& anchors, const FrameWalk& w) {
    std::cout << path << "\n";
    // This report mixes std::printf with std::cout. Their lines stay in order only while the C++
    // streams are synchronised with stdio, which is the default.
    const auto line = [](const char* name, const std::string& value) {
        std::printf("  %-15s %s\n", name, value.c_str());
    };
    line("version", std::to_string(j["version"].get<std::uint32_t>()));
    line("headerLength", std::to_string(j["headerLength"].get<std::uint32_t>()));
    line("data", "at byte " + std::to_string(j["dataOffset"].get<std::uint64_t>()) + ", " +
                     std::to_string(j["dataSize"].get<std::uint64_t>()) + " bytes");
    line("sampleRate", std::to_string(j["sampleRate"].get<std::int32_t>()) + " Hz");
    line("bitRate", std::to_string(j["bitRate"].get<std::int32_t>()) + " bit/s");
    line("carriedWord", std::to_string(j["carriedWord"].get<std::uint32_t>()));
    const std::int32_t count = j["frameCount"].get<std::int32_t>();
    const std::int32_t rate = j["sampleRate"].get<std::int32_t>();
    // The length is left out when the header's rate is zero or negative, as dividing by it would
    // give nonsense. 44100 frames at 22050 Hz print as "44100 (2.000 s)".
    line("frameCount", std::to_string(count) + (rate > 0 ? " (" + Seconds(double(count) / rate) + ")" : ""));
    const auto loop = [](const ordered_json& ms) {
        return ms.get<std::uint32_t>() == 0 ? std::string("none") : std::to_string(ms.get<std::uint32_t>()) + " ms";
    };
    // A loop from the very start stores its start as none; it starts at 0 ms.
    const bool looped = j["loopEndMs"].get<std::uint32_t>() != 0;
    // A nonzero end is what marks a loop. Stored values 0 and 1500 print "0 ms" and "1500 ms";
    // stored values 0 and 0 print "none" twice.
    line("loopStartMs", looped ? std::to_string(j["loopStartMs"].get<std::uint32_t>()) + " ms" : loop(j["loopStartMs"]));
    line("loopEndMs", loop(j["loopEndMs"]));
    line("bytesPerSample", std::to_string(j["bytesPerSample"].get<int>()));
    line("channels", std::to_string(j["channels"].get<int>()));
    // Null stands for a field the old header generation lacks. It is tested first because
    // get<std::string>() throws on null.
    line("codecClassId", j["codecClassId"].is_null() ? "none (old generation)" : j["codecClassId"].get<std::string>());
    line("notice", j["notice"].is_null() ? "none (old generation)" : "\"" + Printable(j["notice"].get<std::string>()) + "\"");
    line("anchors", std::to_string(anchors.count));
    PrintAnchorLines(anchors);
    if (w.frames == 0) {
        line("mpeg", "no frames");
    } else {
        char text[256];
        // A layer or rate of 0 is shown as mixed, and so is any channel count but 1 and 2. The
        // strings made by std::to_string live until this statement ends, so their c_str() pointers
        // hold for the whole call.
        std::snprintf(text, sizeof(text), "%s Layer %s, %s Hz, %s, %d to %d kbit/s (average %.1f)",
                      w.version.c_str(), w.layer == 0 ? "mixed" : std::to_string(w.layer).c_str(),
                      w.sampleRate == 0 ? "mixed" : std::to_string(w.sampleRate).c_str(),
                      w.channels == 1 ? "mono" : w.channels == 2 ? "stereo" : "mixed channels", w.minBitRateKbps,
                      w.maxBitRateKbps, w.averageBitRateKbps);
        line("mpeg", text);
        line("", std::to_string(w.frames) + " frames, " + Seconds(w.durationSeconds) + ", first at data offset " +
                     std::to_string(w.firstOffset) + ", " + std::to_string(w.junkBytes()) + " bytes not in frames");
        if (w.info.present) {
            std::string info = "the first is an info frame (" + std::to_string(w.info.bitRateKbps) + " kbit/s)";
            if (w.info.recordsFrames) info += ": " + std::to_string(w.info.recordedFrames) + " frames after it";
            if (w.info.recordsDelay)
                info += ", encoder delay " + std::to_string(w.info.encoderDelay) + ", padding " +
                        std::to_string(w.info.encoderPadding);
            line("", info);
        }
    }
    // This and the next test stand outside the branch above, so a cut frame or unexamined data is
    // still mentioned when no frame was counted.
    if (w.lastFrameCut)
        line("", "last frame cut: " + std::to_string(w.cutFrameHeld) + " of " + std::to_string(w.cutFrameSize) +
                     " bytes at data offset " + std::to_string(w.cutFrameOffset));
    if (w.beyondReach)
        line("", "frames past byte " + std::to_string(w.examinedBytes) +
                     " of the data were not examined (beyond the bit reader's reach)");
}

// Prints one file's report; the frame list is printed as a second walk
// finds it, so that no list of a long file is held in memory.
bool InfoOne(const std::string& named, bool json, bool frames, const LabelCodec& labels, bool& firstInArray,
             bool inArray) {
    // A ToolError ends the report of this file alone: it is printed, and the false result lets
    // RunInfo go on to the next file. Other exceptions pass through and end the command.
    try {
        const std::string path = InputPath(named);
        const std::uint64_t size = CheckInputFile(path);
        const HeaderView header = ReadHeaderOf(path, size);
        ImportedSound sound(path);
        // The header, the import and this first walk come before any output, so a file refused by
        // them adds neither a bracket nor a comma to the array.
        const FrameWalk walk = WalkFileRegion(path, ImportedDataOffset(header), sound.dataSize());
        const ordered_json j = InfoJson(ShownName(path), header, sound.description());
        const AnchorList anchors = InfoAnchors(header, sound.description(), sound.anchors(), labels);
        // The bracket is opened by the first file that gets this far, not by the first one named.
        // If the first of three files is refused, the second writes "[" and the third writes a
        // comma.
        if (inArray) std::cout << (firstInArray ? "[\n" : ",\n");
        firstInArray = false;
        if (!json) {
            PrintText(ShownName(path), j, anchors, walk);
            if (frames) {
                std::printf("  frames (offset in the data, size):\n");
                WalkFrames(sound.data(), sound.dataSize(),
                           [](const FrameInfo& f) { std::printf("    %10u %6u\n", f.offset, f.size); });
            }
            std::fflush(stdout);
            return true;
        }
        // The anchors are written as they are listed, never held as JSON.
        WriteObjectWithAnchors(std::cout, j, anchors, ordered_json{{"mpeg", MpegJson(walk)}});
        if (!frames) {
            std::cout << "\n}";
            return true;
        }
        std::cout << ",\n  \"frames\": [";
        bool first = true;
        WalkFrames(sound.data(), sound.dataSize(), [&first](const FrameInfo& f) {
            std::cout << (first ? "\n" : ",\n") << "    {\"offset\": " << f.offset << ", \"size\": " << f.size << "}";
            first = false;
        });
        // With no frames the list closes at once as "[]"; otherwise the bracket goes on a line of
        // its own.
        std::cout << (first ? "]" : "\n  ]") << "\n}";
        return true;
    } catch (const ToolError& e) {
        // Pushes out what is already printed, so that the error line on stderr appears after it.
        std::cout.flush();
        std::fprintf(stderr, "%s\n", e.line().c_str());
        return false;
    }
}

void RunInfo(const std::vector<std::string>& files, bool json, bool frames, const std::string& encoding) {
    // Made once and shared by the files, before the first of them is opened.
    const std::unique_ptr<LabelCodec> labels = LabelCodecFor("--label-encoding", encoding);
    bool ok = true;
    bool firstInArray = true;
    const bool inArray = json && files.size() > 1;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!json && i > 0) std::cout << "\n";
        // InfoOne stands on the left of && so that it runs for each file. The other way round, the
        // first failure would skip the files after it.
        ok = InfoOne(files[i], json, frames, *labels, firstInArray, inArray) && ok;
        // InfoOne ends an object without a newline because in an array a comma or bracket follows
        // it. A lone object gets its newline here, and a failed file gets none.
        if (json && !inArray && ok) std::cout << "\n";
    }
    // When no file opened the array, an empty one is written whole, so the output is still valid
    // JSON.
    if (inArray) std::cout << (firstInArray ? "[]\n" : "\n]\n");
    std::cout.flush();
    // One failed file makes the command fail, but only after the others have been reported and the
    // output flushed.
    if (!ok) throw CommandStatus{kExitFailure};
}

// The values of info's command line.
struct InfoArguments {
    std::vector<std::string> files;
    std::string encoding = kDefaultLabelEncoding;
};

}  // namespace

void AddInfoOptions(CLI::App& cmd) {
    InfoArguments& a = CommandValues<InfoArguments>();
    cmd.add_option("FILE", a.files, "QRB files")->required();
    // The two flags are bound to no variable; RunInfoCommand counts them on the parsed command
    // instead.
    cmd.add_flag("--json", "Print JSON: an object for one file, an array for several");
    cmd.add_flag("--frames", "List every frame's offset in the data and its size");
    cmd.add_option("--label-encoding", a.encoding,
                   "The code page of the anchor labels, by iconv's names (default WINDOWS-1252)");
}

void RunInfoCommand(const CLI::App& cmd) {
    const InfoArguments& a = CommandValues<InfoArguments>();
    RunInfo(a.files, cmd.count("--json") > 0, cmd.count("--frames") > 0, a.encoding);
}

}  // namespace qrbtool
