// qrb verify: what the format itself does not check, one line per problem.
#include <cstdio>
#include <string>
#include <vector>

#include "analysis.h"
#include "commands.h"
#include "input_file.h"
#include "result_names.h"
#include "input_spool.h"
#include "output_checks.h"
#include "input_kind.h"
#include "tool_error.h"

namespace qrbtool {

namespace {

// Gathers the findings of the header, the frame walk and a trial import; an MP3 file ends early
// with one problem. The info frame is itself among the walked frames, so with 101 walked it has to
// record 100. A ToolError from outside the trial import passes to the caller.
std::vector<std::string> Problems(const std::string& path) {
    const std::uint64_t size = CheckInputFile(path);
    const HeaderView header = ReadHeaderOf(path, size);
    if (IsMp3File(path)) return {Mp3NotQrbText(path)};
    FrameWalk walk;
    // With an incomplete header or no data there is no region to walk, and VerifyProblems gets a
    // null pointer instead.
    const bool walked = header.complete && header.dataSize > 0;
    // The frames of the data as the file holds it, whatever the header says of it.
    if (walked)
        walk = WalkFileRegion(path, static_cast<std::uint32_t>(header.dataOffset),
                              static_cast<std::uint32_t>(header.dataSize));
    std::vector<std::string> problems = VerifyProblems(header, walked ? &walk : nullptr);
    // An info frame that counts other frames than follow it puts a gapless decoder off the sound.
    if (walked && walk.infoFrame && walk.infoRecordsFrames && !walk.beyondReach &&
        walk.infoRecordedFrames != walk.frames - 1)
        problems.push_back("the info frame records " + std::to_string(walk.infoRecordedFrames) + " frames but " +
                           std::to_string(walk.frames - 1) + " follow it");
    // The object is built only to see whether that throws; a ToolError becomes one more problem,
    // so earlier findings are kept.
    try {
        ImportedSound sound(path);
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
            // Flushes the buffered lines of earlier files first, so they come before this error
            // when both streams share a terminal.
            std::fflush(stdout);
            std::fprintf(stderr, "%s\n", e.line().c_str());
            clean = false;
        }
    }
    std::fflush(stdout);
    // Thrown only after the loop, so one bad file does not keep the others from being checked.
    if (!clean) throw CommandStatus{kExitFailure};
}

}  // namespace

void AddVerifyCommand(CLI::App& app) {
    auto* cmd = app.add_subcommand("verify", "Check QRB files for what the format does not validate");
    // Shared with the callback, which runs after this function has returned and still needs the
    // list the option fills.
    auto files = std::make_shared<std::vector<std::string>>();
    cmd->add_option("FILE", *files, "QRB files")->required();
    cmd->callback([files] { RunVerify(*files); });
}

}  // namespace qrbtool
