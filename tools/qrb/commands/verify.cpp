// qrb verify: what the format itself does not check, one line per finding of
// the analysis (analysis.h), then whether the module imports the file.
#include <cstdio>
#include <string>
#include <vector>

#include "hostkit/core/result_names.h"
#include "qrb/analysis.h"
#include "qrb/commands/command.h"
#include "qrb/input_file.h"
#include "qrb/input_kind.h"
#include "qrb/input_spool.h"
#include "qrb/output_checks.h"
#include "qrb/suspect_frame_search.h"
#include "qrb/tool_error.h"

namespace qrbtool {

namespace {

std::vector<std::string> Problems(const std::string& path) {
    const std::uint64_t size = CheckInputFile(path);
    // Another kind of file is said as such, before its bytes are read as a header and a table.
    const std::string other = NotQrbText(path);
    if (!other.empty()) return {other};
    const HeaderView header = ReadHeaderOf(path, size);
    FrameWalk walk;
    DataTags tags;
    std::vector<SuspectFrame> suspects;
    const bool walked = header.complete && header.dataSize > 0;
    // The frames of the data as the file holds it, whatever the header says of it.
    if (walked) {
        walk = WalkFileRegion(path, static_cast<std::uint32_t>(header.dataOffset),
                              static_cast<std::uint32_t>(header.dataSize));
        if (walk.frames > 0)
            tags = FindDataTags(path, header.dataOffset, header.dataSize, walk.leadingBytes,
                                walk.lastFrameCut ? 0 : walk.trailingBytes);
        // Frames that junk was spliced into are counted as repair counts them: left out.
        if (!walk.beyondReach) suspects = FindSuspectFrames(path, header.dataOffset, walk);
        LeaveOutFrames(walk, suspects);
    }
    std::vector<std::string> problems = VerifyProblems(header, walked ? &walk : nullptr, &tags, &suspects);
    try {
        ImportedSound sound(path);
        // Every entry the file holds is checked above; the module may deliver fewer.
        const std::size_t read = sound.anchors().size();
        if (read < header.anchors.size())
            problems.push_back("the module reads " + std::to_string(read) + " of the " +
                               std::to_string(header.anchors.size()) + " anchors the file holds");
    } catch (const ToolError& e) {
        problems.push_back("the module does not import it (" + hostkit::ResultName(e.code()) + ")");
    }
    return problems;
}

void RunVerify(const std::vector<std::string>& files) {
    bool clean = true;
    for (const std::string& named : files) {
        try {
            const std::string path = InputPath(named);
            const std::vector<std::string> problems = Problems(path);
            const std::string shown = ShownName(path);
            for (const std::string& p : problems) std::printf("%s: %s\n", shown.c_str(), p.c_str());
            if (problems.empty()) std::printf("%s: ok\n", shown.c_str());
            clean = clean && problems.empty();
        } catch (const ToolError& e) {
            std::fflush(stdout);
            std::fprintf(stderr, "%s\n", e.line().c_str());
            clean = false;
        }
    }
    std::fflush(stdout);
    if (!clean) throw CommandStatus{kExitFailure};
}

// The values of verify's command line.
struct VerifyArguments {
    std::vector<std::string> files;
};

}  // namespace

void AddVerifyOptions(CLI::App& cmd) {
    cmd.add_option("FILE", CommandValues<VerifyArguments>().files, "QRB files")->required();
}

void RunVerifyCommand(const CLI::App&) { RunVerify(CommandValues<VerifyArguments>().files); }

}  // namespace qrbtool
