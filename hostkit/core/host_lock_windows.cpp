/*
 * Keeps a heap-allocated SRWLOCK behind system_, taken in exclusive mode; it isn't recursive and
 * needs no closing call before its memory is freed.
 */
#include "host_lock.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace hostkit {

HostLock::HostLock() : system_(new SRWLOCK) { InitializeSRWLock(static_cast<SRWLOCK*>(system_)); }
HostLock::~HostLock() { delete static_cast<SRWLOCK*>(system_); }
void HostLock::lock() { AcquireSRWLockExclusive(static_cast<SRWLOCK*>(system_)); }
void HostLock::unlock() { ReleaseSRWLockExclusive(static_cast<SRWLOCK*>(system_)); }

}  // namespace hostkit
