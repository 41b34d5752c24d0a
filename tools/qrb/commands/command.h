// The tool's commands: each command's file adds its options to its own
// command line and runs it; the table beside AddCommands (command_table.cpp)
// names them with a one-line summary, in the order help lists them.
#pragma once

#include <CLI/CLI.hpp>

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

// Adds each command of the table to the program's command line, in the order
// help lists them.
void AddCommands(CLI::App& app);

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

// The values a command's options fill as its command line is parsed, which
// it reads when it runs: one set for each command's own type.
template <typename Values>
Values& CommandValues() {
    static Values values;
    return values;
}

// Ends a command with this exit code after it has reported what it found.
struct CommandStatus {
    int code;
};

// Exit codes.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

}  // namespace qrbtool
