/*
 * Registers the tool's subcommands with CLI11 from one constant table. A row joins a name and a
 * help summary to two functions, one that declares the options and one that does the work.
 * AddCommands walks the rows in table order and does no command's work itself: it hangs a callback
 * on each subcommand, and CLI11 calls that callback once the command line has been parsed.
 */
#include "qrb/commands/command.h"

namespace qrbtool {

// The commands, in the order help lists them.
static const Command kCommands[] = {
    {"info", "Show the header, anchors and MPEG frames of QRB files", AddInfoOptions, RunInfoCommand},
    {"encode", "Encode a sound file (WAV, AIFF, FLAC, ..., or QRB) with its cue points or anchors into QRB",
     AddEncodeOptions, RunEncodeCommand},
    {"wrap", "Put an MP3's frames into a QRB file without re-encoding", AddWrapOptions, RunWrapCommand},
    {"decode", "Decode a QRB file into a WAV, AIFF or FLAC file with cue points", AddDecodeOptions, RunDecodeCommand},
    {"extract", "Copy the data bytes of a QRB file (its MPEG frames) into a file", AddExtractOptions, RunExtractCommand},
    {"verify", "Check QRB files for what the format does not validate", AddVerifyOptions, RunVerifyCommand},
    {"anchors", "List or edit the anchors and loop points of a QRB file (edits apply in the order given; the file is "
     "changed in place unless -o names another)",
     AddAnchorsOptions, RunAnchorsCommand},
    {"repair",
     "Write a clean QRB file from a damaged one: whole frames kept byte for byte, the rest left out, the header "
     "made true",
     AddRepairOptions, RunRepairCommand},
    {"plot", "Draw the waveform, anchors and loop region of a QRB file (PNG or SVG)", AddPlotOptions, RunPlotCommand},
    {"module", "Show the module's classes, registry entries and support file", AddModuleOptions, RunModuleCommand},
};

void AddCommands(CLI::App& app) {
    for (const Command& c : kCommands) {
        CLI::App* command = app.add_subcommand(c.name, c.summary);
        c.addOptions(*command);
        // The callback outlives this loop, so the local pointer is captured by value; the
        // subcommand it points to belongs to app. Handing it to run lets a command ask which
        // options were given.
        command->callback([command, run = c.run] { run(*command); });
    }
}

}  // namespace qrbtool
