/*
 * Keeps the map of target bodies that static Registration objects fill by name, and turns a broken
 * Check into a hook call or an abort.
 */
#include "fuzz_target.h"

#include <cstdio>
#include <cstdlib>
#include <map>

namespace qrbfuzz {

namespace {

FailureHook gHook = nullptr;

// Built on first use, because Registration objects in other source files may run before this
// file's own statics are initialised.
std::map<std::string, FuzzBody>& Bodies() {
    static std::map<std::string, FuzzBody> bodies;
    return bodies;
}

}  // namespace

void Check(bool ok, const char* what) {
    if (ok) return;
    if (gHook != nullptr) {
        gHook(what);
        return;
    }
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
    std::abort();
}

void SetFailureHook(FailureHook hook) { gHook = hook; }

Registration::Registration(const char* name, FuzzBody body) { Bodies()[name] = body; }

FuzzBody Find(const std::string& name) {
    auto it = Bodies().find(name);
    return it == Bodies().end() ? nullptr : it->second;
}

std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& entry : Bodies()) names.push_back(entry.first);
    return names;
}

}  // namespace qrbfuzz
