/*
 * Walks the arguments after the first, passing over options and their values, and accepts the
 * first other argument if a subcommand answers to it. A command line without such an argument
 * passes.
 */
#include "command_names.h"


namespace qrbtool {

void CheckCommandName(CLI::App& app, const std::vector<std::string>& args) {
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!arg.empty() && arg[0] == '-') {
            // Options of qrb's own that take a value in the next argument.
            const CLI::Option* option = app.get_option_no_throw(arg);
            // A value joined with "=" sits in the same argument, so no further one is skipped.
            if (option != nullptr && option->get_type_size() > 0 && arg.find('=') == std::string::npos) ++i;
            continue;
        }
        std::string names;
        for (const CLI::App* sub : app.get_subcommands({})) {
            if (sub->check_name(arg)) return;
            names += (names.empty() ? "" : ", ") + sub->get_name();
        }
        throw CLI::ValidationError("unknown command " + arg + "; the commands are " + names);
    }
}

}  // namespace qrbtool
