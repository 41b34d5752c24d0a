#include "live_objects.h"

#include <algorithm>
#include <cstdio>

namespace hostkit {

LiveObjects& LiveObjects::instance() {
    static LiveObjects live;
    return live;
}

void LiveObjects::add(const void* object, const char* kind) {
    HostLockHold hold(lock_);
    objects_.put(object, Live{kind, false});
}

void LiveObjects::pin(const void* object) {
    HostLockHold hold(lock_);
    if (Live* live = objects_.find(object)) live->pinned = true;
}

std::size_t LiveObjects::count() const {
    HostLockHold hold(lock_);
    return objects_.size();
}

void LiveObjects::remove(const void* object) {
    HostLockHold hold(lock_);
    objects_.erase(object);
}

std::size_t LiveObjects::strays() const {
    HostLockHold hold(lock_);
    std::size_t n = 0;
    objects_.forEach([&n](const void*, const Live& live) { n += live.pinned ? 0 : 1; });
    return n;
}

std::vector<std::string> LiveObjects::describe() const {
    HostLockHold hold(lock_);
    std::vector<std::pair<const void*, const char*>> strays;
    objects_.forEach([&strays](const void* object, const Live& live) {
        if (!live.pinned) strays.emplace_back(object, live.kind);
    });
    // In the order of their addresses, as a map would list them.
    std::sort(strays.begin(), strays.end());
    std::vector<std::string> lines;
    for (const auto& stray : strays) {
        char line[96];
        std::snprintf(line, sizeof(line), "%s at %p", stray.second, stray.first);
        lines.emplace_back(line);
    }
    return lines;
}

}  // namespace hostkit
