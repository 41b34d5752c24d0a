// Commands that wait for their parts of the host kit.
#include "commands.h"
namespace qrbtool {
void AddDecodeCommand(CLI::App&) {}
void AddExtractCommand(CLI::App&) {}
void AddPlotCommand(CLI::App&) {}
}  // namespace qrbtool
