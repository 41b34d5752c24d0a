// qrb module as a person reads it: the text shows what --json shows, every
// class with its ID, version, instance size and interfaces in order, every
// registry entry and value, the support file and whether the module can
// be unloaded.
#include <sstream>

#include "tool_fixture.h"

namespace qrbtooltest {
namespace {

// In the order qrb prints the entries.
using json = nlohmann::ordered_json;

class ModuleText : public ToolTest {};

// The lines of text from the one that equals first on, up to the next empty line.
std::vector<std::string> Section(const std::vector<std::string>& lines, const std::string& first) {
    std::vector<std::string> section;
    bool in = false;
    for (const std::string& line : lines) {
        if (line == first) {
            in = true;
            continue;
        }
        if (in && line.empty()) break;
        if (in) section.push_back(line);
    }
    return section;
}

TEST_F(ModuleText, TheTextShowsWhatTheJsonShows) {
    const RunResult text = Qrb({"module"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    const RunResult machine = Qrb({"module", "--json"});
    ASSERT_EQ(machine.exitCode, 0) << machine.err;
    const json j = json::parse(machine.out);
    const std::vector<std::string> lines = Lines(text.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "module: " + j["module"].get<std::string>());

    std::vector<std::string> classes;
    for (const json& c : j["classes"]) {
        std::ostringstream line;
        line << "  " << c["class"].get<std::string>() << "  " << c["classId"].get<std::string>() << "  version "
             << c["version"].get<std::string>() << "  instance size " << c["instanceSize"].get<unsigned>();
        classes.push_back(line.str());
        for (const json& i : c["interfaces"]) classes.push_back("    " + i.get<std::string>());
    }
    EXPECT_EQ(Section(lines, "classes:"), classes);

    std::vector<std::string> registry;
    for (const json& r : j["registry"]) {
        registry.push_back("  " + r["class"].get<std::string>() + " / " + r["interface"].get<std::string>());
        for (const auto& v : r["values"].items()) registry.push_back("    " + v.key() + " = " + v.value().dump());
    }
    EXPECT_EQ(Section(lines, "registry:"), registry);
    ASSERT_FALSE(registry.empty());

    const std::string support =
        j["supportFile"].is_string() ? j["supportFile"].get<std::string>() : std::string("none (");
    const std::vector<std::string> tail(lines.end() - 2, lines.end());
    EXPECT_EQ(tail[0].rfind("support file: " + support, 0), 0u) << tail[0];
    EXPECT_EQ(tail[1], std::string("can unload: ") + (j["unloadable"].get<bool>() ? "yes" : "no"));
}

}  // namespace
}  // namespace qrbtooltest
