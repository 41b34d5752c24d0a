// qrb: inspect, encode, wrap, decode, extract and verify QRB files.
#include <cstdio>
#include <exception>

#include "commands.h"
#include "tool_error.h"
#include "tool_host.h"

int main(int argc, char** argv) {
    CLI::App app{"qrb: inspect, encode, wrap, decode, extract and verify QRB sound files", "qrb"};
    app.set_version_flag("--version", std::string("qrb ") + QRB_VERSION);
    app.require_subcommand(1);
    std::string modulePath;
    app.add_option("--module", modulePath, "The module library to load (default: the one beside qrb)");
    app.parse_complete_callback([&] { qrbtool::SetModulePath(modulePath); });

    qrbtool::AddInfoCommand(app);
    qrbtool::AddEncodeCommand(app);
    qrbtool::AddWrapCommand(app);
    qrbtool::AddDecodeCommand(app);
    qrbtool::AddExtractCommand(app);
    qrbtool::AddVerifyCommand(app);
    qrbtool::AddPlotCommand(app);
    qrbtool::AddModuleCommand(app);

    int status = qrbtool::kExitOk;
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return qrbtool::kExitUsage;
    } catch (const qrbtool::ToolError& e) {
        std::fprintf(stderr, "%s\n", e.line().c_str());
        status = qrbtool::kExitFailure;
    } catch (const qrbtool::CommandStatus& s) {
        status = s.code;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qrb: %s\n", e.what());
        status = qrbtool::kExitFailure;
    }
    qrbtool::CloseSession();
    return status;
}
