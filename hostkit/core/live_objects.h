// Every host object and block the host kit hands out is counted here, so a
// test can end by checking that everything was released. Objects that live
// as long as the host itself (its allocator, callback, registry) are pinned
// and not counted as strays. The list is safe to change from several threads;
// adding and removing cost the same however many objects are alive.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host_lock.h"
#include "pointer_table.h"

namespace hostkit {

class LiveObjects {
public:
    static LiveObjects& instance();

    void add(const void* object, const char* kind);
    void remove(const void* object);
    void pin(const void* object);
    std::size_t count() const;
    // Objects alive that are not pinned.
    std::size_t strays() const;
    // One line per stray object, for a failing test's message.
    std::vector<std::string> describe() const;

private:
    mutable HostLock lock_;
    // Each live object's kind.
    PointerTable<const char*> objects_;
    // The few pinned among them.
    std::vector<const void*> pinned_;
};

}  // namespace hostkit
