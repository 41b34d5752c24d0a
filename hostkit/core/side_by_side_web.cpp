#include "side_by_side.h"

namespace hostkit {

// The engine runs in one browser worker without shared memory: no threads,
// so every task runs here, one after the other.
void RunSideBySide(std::vector<std::function<void()>>& tasks) {
    for (std::function<void()>& task : tasks) task();
}

unsigned ProcessorCount() { return 1; }

}  // namespace hostkit
