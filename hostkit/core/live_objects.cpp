#include "live_objects.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace hostkit {

LiveObjects& LiveObjects::instance() {
    static LiveObjects live;
    return live;
}

void LiveObjects::add(const void* object, const char* kind) {
    HostLockHold hold(lock_);
    objects_.put(object, kind);
}

void LiveObjects::pin(const void* object) {
    HostLockHold hold(lock_);
    if (std::find(pinned_.begin(), pinned_.end(), object) == pinned_.end()) pinned_.push_back(object);
}

std::size_t LiveObjects::count() const {
    HostLockHold hold(lock_);
    return objects_.size();
}

void LiveObjects::remove(const void* object) {
    HostLockHold hold(lock_);
    objects_.erase(object);
    const auto pinned = std::find(pinned_.begin(), pinned_.end(), object);
    if (pinned != pinned_.end()) pinned_.erase(pinned);
}

std::size_t LiveObjects::strays() const {
    HostLockHold hold(lock_);
    std::size_t n = objects_.size();
    for (const void* object : pinned_)
        if (objects_.contains(object)) --n;
    return n;
}

std::vector<std::string> LiveObjects::describe() const {
    HostLockHold hold(lock_);
    std::vector<std::pair<const void*, const char*>> strays;
    objects_.forEach([this, &strays](const void* object, const char* kind) {
        if (std::find(pinned_.begin(), pinned_.end(), object) == pinned_.end()) strays.emplace_back(object, kind);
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
