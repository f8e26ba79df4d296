/*
 * Sorts a command's arguments into flags, valued options and operands, ending early with an exit
 * code for --help or the first mistake.
 */
#include "cli/option_args.h"

namespace cw::cli {

int usageError(const Usage& usage, const std::string& problem)
{
    std::fprintf(stderr, "cardwright-cli %s: %s\n", usage.command, problem.c_str());
    printHelpHint(usage);
    return kExitUsage;
}

int parseOptionArgs(const Usage& usage, int argc, char** argv, const std::set<std::string>& valueOptions,
                    const std::set<std::string>& flagOptions, OptionArgs& args, const OptionTest& isValueOption)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            printUsage(stdout, usage);
            return kExitOk;
        }
        if (flagOptions.count(arg)) {
            args.flags.insert(arg);
        } else if (valueOptions.count(arg) || (isValueOption && isValueOption(arg))) {
            // The option is the last argument, so there is nothing left to be its value.
            if (i + 1 >= argc)
                return usageError(usage, "option '" + arg + "' needs a value");
            // The next argument is taken as it stands, even one with a leading dash. A repeated
            // option overwrites its entry here, while the options list keeps both.
            args.values[arg] = argv[++i];
            args.options.emplace_back(arg, argv[i]);
        } else if (!arg.empty() && arg[0] == '-') {
            return usageError(usage, "unknown option '" + arg + "'");
        } else {
            args.operands.push_back(arg);
        }
    }
    return -1;
}

} // namespace cw::cli
