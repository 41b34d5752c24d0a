#include "side_by_side.h"

namespace hostkit {

void RunInTurn(std::vector<std::function<void()>>& tasks) {
    // Each task as the second of a pair, so that it gets a thread of its own.
    std::vector<std::function<void()>> pair;
    pair.reserve(2);
    pair.emplace_back([] {});
    pair.emplace_back();
    for (std::function<void()>& task : tasks) {
        pair[1] = std::ref(task);
        RunSideBySide(pair);
    }
}

}  // namespace hostkit
