// A lock for the host kit's state that threads of a decode in parts share
// (the live-object list, the allocator's blocks): std::mutex where the C++
// run-time has it, a Windows slim lock where MinGW's win32 thread model
// leaves it out (host_lock_posix.cpp, host_lock_windows.cpp).
#pragma once

namespace hostkit {

class HostLock {
public:
    HostLock();
    ~HostLock();
    HostLock(const HostLock&) = delete;
    HostLock& operator=(const HostLock&) = delete;

    void lock();
    void unlock();

private:
    void* system_;
};

// Holds a HostLock for the life of the holder.
class HostLockHold {
public:
    explicit HostLockHold(HostLock& lock) : lock_(lock) { lock_.lock(); }
    ~HostLockHold() { lock_.unlock(); }
    HostLockHold(const HostLockHold&) = delete;
    HostLockHold& operator=(const HostLockHold&) = delete;

private:
    HostLock& lock_;
};

}  // namespace hostkit
