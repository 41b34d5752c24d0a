// GoogleTest's port settings for MinGW builds of the win32 thread model, whose
// runtime has no std::mutex or std::condition_variable: GoogleTest locks with
// its own Windows mutex, and its Notification (used only to start threads of
// its own tests) waits on an atomic flag instead.
#pragma once

#include <atomic>

#define GTEST_HAS_NOTIFICATION_ 1

namespace testing {
namespace internal {

class Notification {
public:
    Notification() = default;
    Notification(const Notification&) = delete;
    Notification& operator=(const Notification&) = delete;

    void Notify() { notified_.store(true); }
    void WaitForNotification() {
        while (!notified_.load()) {
        }
    }

private:
    std::atomic<bool> notified_{false};
};

}  // namespace internal
}  // namespace testing
