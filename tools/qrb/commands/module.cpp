// qrb module: the module's class table, its registry entries as registration
// wrote them, its support file, and whether it can be unloaded at the end.
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "hostkit/core/dict.h"
#include "hostkit/core/guid_text.h"
#include "hostkit/core/host.h"
#include "hostkit/core/result_names.h"
#include "kel/ids.h"
#include "kel/module_interfaces.h"
#include "qrb/commands/command.h"
#include "qrb/tool_error.h"
#include "qrb/tool_host.h"

namespace qrbtool {

namespace {

using nlohmann::ordered_json;

// Turns one registry value into JSON by its type tag. Fixed-size values are copied out with
// memcpy, because the entry holds plain bytes and not an object of the wanted type. RunModule
// stores the result under the entry's key.
ordered_json ValueJson(const hostkit::Dict::Entry& entry) {
    switch (entry.type) {
        case kDictTypeText:
            return std::string(entry.bytes.begin(), entry.bytes.end());
        case kDictTypeInt32: {
            std::int32_t v = 0;
            std::memcpy(&v, entry.bytes.data(), sizeof(v));
            return v;
        }
        case kDictTypeGuid: {
            KelGuid g{};
            std::memcpy(&g, entry.bytes.data(), sizeof(g));
            return hostkit::GuidName(g);
        }
        case kDictTypeGuidList: {
            ordered_json list = ordered_json::array();
            // The bound is tested for a whole GUID, so leftover bytes at the end are ignored:
            // bytes for two and a half GUIDs give two names.
            for (std::size_t at = 0; at + sizeof(KelGuid) <= entry.bytes.size(); at += sizeof(KelGuid)) {
                KelGuid g{};
                std::memcpy(&g, entry.bytes.data() + at, sizeof(g));
                list.push_back(hostkit::GuidName(g));
            }
            return list;
        }
        // A type not handled above becomes null, so its key still shows in the output.
        default:
            return nullptr;
    }
}

// Asks the module's file enumerator for its first support file and returns that path. On an error
// the result's name goes into failure and the path is empty; callers must test failure, since a
// module that lists no files also gives an empty path.
std::string SupportFile(std::string& failure) {
    hostkit::HostSession& session = Session();
    KelRef<IKelPlSupportFileEnumerator> files;
    KelResult r = session.module().get(kFileEnumClassId, files);
    if (r != kResOk) {
        failure = hostkit::ResultName(r);
        return std::string();
    }
    std::uint32_t count = 0;
    hostkit::SupportFileEntry entry{};
    r = files->GetFileCount(&count);
    // With a count of 0 no entry is asked for, r stays kResOk and the zeroed entry gives an empty
    // path.
    if (r == kResOk && count > 0) r = files->GetFileEntry(0, &entry);
    files.reset();
    if (r != kResOk) {
        failure = hostkit::ResultName(r);
        return std::string();
    }
    // The length is bounded by the field, so a path that fills it without a terminator is still
    // read correctly.
    return std::string(entry.path, strnlen(entry.path, sizeof(entry.path)));
}

// Gathers everything into one JSON object, closes the session, and only then prints. The text form
// is read back from the same object, so both forms show the same facts.
void RunModule(bool json) {
    hostkit::HostSession& session = Session();
    ordered_json out;
    out["module"] = session.library().path();
    ordered_json classes = ordered_json::array();
    // The table is flat: a class entry is followed by the entries of its interfaces. Each
    // interface goes to the class added last, and one that comes before any class is dropped.
    for (const KelClassInfoEntry& e : session.module().classInfo()) {
        if (e.entryKind == kEntryKindClass) {
            std::uint32_t size = 0;
            KelClassCreateFn create = nullptr;
            KelClassDestroyFn destroy = nullptr;
            session.library().getClassForm(&e.classId, &size, &create, &destroy);
            char version[16];
            std::snprintf(version, sizeof(version), "0x%08X", static_cast<unsigned>(e.classVersion));
            classes.push_back({{"class", hostkit::GuidName(e.classId)},
                               {"classId", hostkit::GuidText(e.classId)},
                               {"version", version},
                               {"instanceSize", size},
                               {"interfaces", ordered_json::array()}});
        } else if (!classes.empty()) {
            classes.back()["interfaces"].push_back(hostkit::GuidName(e.interfaceId));
        }
    }
    out["classes"] = classes;
    ordered_json registry = ordered_json::array();
    for (const auto& item : session.host().registry().items()) {
        ordered_json values = ordered_json::object();
        for (std::size_t i = 0; i < item.dict->entryCount(); ++i) {
            const hostkit::Dict::Entry entry = item.dict->entryAt(i);
            values[std::string(entry.key)] = ValueJson(entry);
        }
        registry.push_back({{"class", hostkit::GuidName(item.classId)},
                            {"interface", hostkit::GuidName(item.iid)},
                            {"values", values}});
    }
    out["registry"] = registry;
    std::string failure;
    // This must come before CloseSession, as it still asks the module for an object.
    const std::string support = SupportFile(failure);
    if (failure.empty())
        out["supportFile"] = support;
    else
        out["supportFile"] = nullptr;
    // The last use of the session: what is printed below comes from out and local strings.
    out["unloadable"] = CloseSession();

    if (json) {
        std::cout << out.dump(2) << "\n";
        return;
    }
    std::cout << "module: " << out["module"].get<std::string>() << "\n\nclasses:\n";
    for (const auto& c : out["classes"]) {
        std::cout << "  " << c["class"].get<std::string>() << "  " << c["classId"].get<std::string>() << "  version "
                  << c["version"].get<std::string>() << "  instance size " << c["instanceSize"] << "\n";
        for (const auto& i : c["interfaces"]) std::cout << "    " << i.get<std::string>() << "\n";
    }
    std::cout << "\nregistry:\n";
    for (const auto& r : out["registry"]) {
        std::cout << "  " << r["class"].get<std::string>() << " / " << r["interface"].get<std::string>() << "\n";
        // dump() keeps the JSON form, so text appears in quotes and an unhandled type as null.
        for (const auto& v : r["values"].items()) std::cout << "    " << v.key() << " = " << v.value().dump() << "\n";
    }
    std::cout << "\nsupport file: " << (failure.empty() ? support : "none (" + failure + ")") << "\n";
    std::cout << "can unload: " << (out["unloadable"].get<bool>() ? "yes" : "no") << "\n";
}

}  // namespace

void AddModuleOptions(CLI::App& cmd) { cmd.add_flag("--json", "Print JSON"); }

// The flag has no variable bound to it; it is found by name, so this name must match the one in
// AddModuleOptions.
void RunModuleCommand(const CLI::App& cmd) { RunModule(cmd.count("--json") > 0); }

}  // namespace qrbtool
