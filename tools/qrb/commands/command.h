// Each subcommand adds itself to the program's command line.
#pragma once

#include <CLI/CLI.hpp>

namespace qrbtool {

void AddInfoCommand(CLI::App& app);
void AddEncodeCommand(CLI::App& app);
void AddWrapCommand(CLI::App& app);
void AddDecodeCommand(CLI::App& app);
void AddExtractCommand(CLI::App& app);
void AddVerifyCommand(CLI::App& app);
void AddPlotCommand(CLI::App& app);
void AddModuleCommand(CLI::App& app);
void AddAnchorsCommand(CLI::App& app);
void AddRepairCommand(CLI::App& app);

// Ends a command with this exit code after it has reported what it found.
struct CommandStatus {
    int code;
};

// Exit codes.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

}  // namespace qrbtool
