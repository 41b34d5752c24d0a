#include "live_objects.h"

#include <cstdio>

namespace hostkit {

LiveObjects& LiveObjects::instance() {
    static LiveObjects live;
    return live;
}

void LiveObjects::add(const void* object, const char* kind) {
    HostLockHold hold(lock_);
    objects_[object] = kind;
}

void LiveObjects::pin(const void* object) {
    HostLockHold hold(lock_);
    pinned_.insert(object);
}

std::size_t LiveObjects::count() const {
    HostLockHold hold(lock_);
    return objects_.size();
}

void LiveObjects::remove(const void* object) {
    HostLockHold hold(lock_);
    objects_.erase(object);
    pinned_.erase(object);
}

std::size_t LiveObjects::strays() const {
    HostLockHold hold(lock_);
    std::size_t n = 0;
    for (const auto& entry : objects_)
        if (pinned_.count(entry.first) == 0) ++n;
    return n;
}

std::vector<std::string> LiveObjects::describe() const {
    HostLockHold hold(lock_);
    std::vector<std::string> lines;
    for (const auto& entry : objects_) {
        if (pinned_.count(entry.first) != 0) continue;
        char line[96];
        std::snprintf(line, sizeof(line), "%s at %p", entry.second, entry.first);
        lines.emplace_back(line);
    }
    return lines;
}

}  // namespace hostkit
