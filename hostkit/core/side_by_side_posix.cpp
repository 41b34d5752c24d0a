/*
 * Starts a thread for each task after the first, runs the first and any that got no thread on the
 * calling thread, then joins the rest.
 */
#include "side_by_side.h"

#include <algorithm>
#include <system_error>
#include <thread>

namespace hostkit {

void RunSideBySide(std::vector<std::function<void()>>& tasks) {
    // Room for every thread and task first: nothing may throw while threads run.
    std::vector<std::thread> threads;
    threads.reserve(tasks.size());
    std::vector<std::function<void()>*> here;
    here.reserve(tasks.size());
    for (std::size_t k = 1; k < tasks.size(); ++k) {
        try {
            // std::ref makes the thread run the caller's own task, not a copy.
            threads.emplace_back(std::ref(tasks[k]));
        } catch (const std::system_error&) {
            here.push_back(&tasks[k]);
        }
    }
    if (!tasks.empty()) tasks[0]();
    for (std::function<void()>* task : here) (*task)();
    for (std::thread& t : threads) t.join();
}

// hardware_concurrency may return 0 when the number is unknown.
unsigned ProcessorCount() { return std::max(1u, std::thread::hardware_concurrency()); }

}  // namespace hostkit
