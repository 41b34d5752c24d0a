#include "commands.h"
namespace qrbtool {
void AddRepairCommand(CLI::App&) {}
}
