// The tool's commands: each command's file adds its options to its own
// command line and runs it; the table (command_table.cpp) names them, in the
// order help lists them, and main walks it.
#pragma once

#include <CLI/CLI.hpp>
#include <cstddef>

namespace qrbtool {

// One command of the tool.
struct Command {
    const char* name;
    const char* summary;  // one line, as help lists it
    // Adds the command's options and arguments to its command line.
    void (*addOptions)(CLI::App& command);
    // Runs the command once its command line is parsed.
    void (*run)(const CLI::App& command);
};

// The commands, in the order help lists them.
const Command* CommandsBegin();
const Command* CommandsEnd();

// Each command's two halves, named for the table.
void AddInfoOptions(CLI::App& command);
void RunInfoCommand(const CLI::App& command);
void AddEncodeOptions(CLI::App& command);
void RunEncodeCommand(const CLI::App& command);
void AddWrapOptions(CLI::App& command);
void RunWrapCommand(const CLI::App& command);
void AddDecodeOptions(CLI::App& command);
void RunDecodeCommand(const CLI::App& command);
void AddExtractOptions(CLI::App& command);
void RunExtractCommand(const CLI::App& command);
void AddVerifyOptions(CLI::App& command);
void RunVerifyCommand(const CLI::App& command);
void AddAnchorsOptions(CLI::App& command);
void RunAnchorsCommand(const CLI::App& command);
void AddRepairOptions(CLI::App& command);
void RunRepairCommand(const CLI::App& command);
void AddPlotOptions(CLI::App& command);
void RunPlotCommand(const CLI::App& command);
void AddModuleOptions(CLI::App& command);
void RunModuleCommand(const CLI::App& command);

// Ends a command with this exit code after it has reported what it found.
struct CommandStatus {
    int code;
};

// Exit codes.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

}  // namespace qrbtool
