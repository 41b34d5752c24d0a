#include "side_by_side.h"

#include <process.h>

#include <cstdint>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace hostkit {

namespace {

unsigned __stdcall RunTask(void* task) {
    (*static_cast<std::function<void()>*>(task))();
    return 0;
}

}  // namespace

void RunSideBySide(std::vector<std::function<void()>>& tasks) {
    // Room for every thread and task first: nothing may throw while threads run.
    std::vector<HANDLE> threads;
    threads.reserve(tasks.size());
    std::vector<std::function<void()>*> here;
    here.reserve(tasks.size());
    for (std::size_t k = 1; k < tasks.size(); ++k) {
        // _beginthreadex, not CreateThread: the C run-time is set up for the thread.
        const std::uintptr_t thread = _beginthreadex(nullptr, 0, RunTask, &tasks[k], 0, nullptr);
        if (thread == 0) {
            here.push_back(&tasks[k]);
        } else {
            threads.push_back(reinterpret_cast<HANDLE>(thread));
        }
    }
    if (!tasks.empty()) tasks[0]();
    for (std::function<void()>* task : here) (*task)();
    for (HANDLE t : threads) {
        WaitForSingleObject(t, INFINITE);
        CloseHandle(t);
    }
}

unsigned ProcessorCount() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 0 ? static_cast<unsigned>(info.dwNumberOfProcessors) : 1u;
}

}  // namespace hostkit
