/*
 * Keeps a heap-allocated std::mutex behind system_; it isn't recursive, so a thread must unlock
 * before locking again.
 */
#include "host_lock.h"

#include <mutex>

namespace hostkit {

HostLock::HostLock() : system_(new std::mutex()) {}
HostLock::~HostLock() { delete static_cast<std::mutex*>(system_); }
void HostLock::lock() { static_cast<std::mutex*>(system_)->lock(); }
void HostLock::unlock() { static_cast<std::mutex*>(system_)->unlock(); }

}  // namespace hostkit
