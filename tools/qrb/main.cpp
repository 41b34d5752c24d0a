// qrb: inspect, encode, wrap, decode, extract, verify, edit and repair QRB files.
#include <cstdio>
#include <exception>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "qrb/command_names.h"
#include "qrb/commands/command.h"
#include "qrb/platform.h"
#include "qrb/tool_error.h"
#include "qrb/tool_host.h"

namespace {

// The usage line of the command that was being parsed.
std::string UsageLine(const CLI::App* app, const std::string& parents = std::string()) {
    for (const CLI::App* sub : app->get_subcommands())
        if (sub->parsed()) return UsageLine(sub, parents + app->get_name() + " ");
    const std::string usage = "Usage: ";
    std::istringstream help(app->help());
    for (std::string line; std::getline(help, line);)
        if (line.rfind(usage, 0) == 0) return usage + parents + line.substr(usage.size());
    return std::string();
}

}  // namespace

int main(int argc, char** argv) {
    qrbtool::InstallSignalHandlers();
    CLI::App app{"qrb: inspect, encode, wrap, decode, extract, verify, edit and repair QRB sound files", "qrb"};
    // Options begin with - on every system: on Windows, CLI11 would also take
    // a path such as /data/x.qrb for an option.
    app.allow_windows_style_options(false);
    app.set_version_flag("--version", std::string("qrb ") + QRB_VERSION);
    app.require_subcommand(1);
    // Usage errors: the error, then the usage line of the command.
    app.failure_message([](const CLI::App* failed, const CLI::Error& e) {
        return "qrb: " + std::string(e.what()) + "\n" + UsageLine(failed) + "\nRun with --help for more information.\n";
    });
    std::string modulePath;
    app.add_option("--module", modulePath, "The module library to load (default: the one that comes with qrb)");
    app.parse_complete_callback([&] { qrbtool::SetModulePath(modulePath); });

    // The commands, from the table of commands.
    qrbtool::AddCommands(app);

    int status = qrbtool::kExitOk;
    // Every argument as UTF-8 text, as labels and the label files take them.
    std::vector<std::string> args = qrbtool::Utf8Arguments(argc, argv);
    std::vector<char*> argp;
    for (std::string& a : args) argp.push_back(&a[0]);
    try {
        qrbtool::CheckCommandName(app, args);
        app.parse(static_cast<int>(argp.size()), argp.data());
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return qrbtool::kExitUsage;
    } catch (const qrbtool::UsageError& e) {
        std::fprintf(stderr, "%s\n", e.line().c_str());
        status = qrbtool::kExitUsage;
    } catch (const qrbtool::ToolError& e) {
        std::fprintf(stderr, "%s\n", e.line().c_str());
        status = qrbtool::kExitFailure;
    } catch (const qrbtool::CommandStatus& s) {
        status = s.code;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "qrb: out of memory\n");
        status = qrbtool::kExitFailure;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qrb: %s\n", e.what());
        status = qrbtool::kExitFailure;
    }
    qrbtool::CloseSession();
    return status;
}
