// Commands that wait for their parts of the host kit.
#include "commands.h"
namespace qrbtool {
void AddInfoCommand(CLI::App&) {}
void AddEncodeCommand(CLI::App&) {}
void AddWrapCommand(CLI::App&) {}
void AddDecodeCommand(CLI::App&) {}
void AddExtractCommand(CLI::App&) {}
void AddVerifyCommand(CLI::App&) {}
void AddPlotCommand(CLI::App&) {}
}  // namespace qrbtool
