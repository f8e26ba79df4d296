// cardwright-cli: every card action and export from a shell.
// Subcommands live in their own files and register themselves with the command table.
#include "cli/command.h"
#include "cli/global_options.h"
#include "cli/monitor_option.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

void printUsage(std::FILE* out)
{
    std::fprintf(out, "usage: cardwright-cli <command> [arguments]\n\ncommands:\n");
    std::vector<cw::cli::Command> sorted = cw::cli::commands();
    std::sort(sorted.begin(), sorted.end(),
              [](const cw::cli::Command& a, const cw::cli::Command& b) { return std::strcmp(a.name, b.name) < 0; });
    for (const cw::cli::Command& c : sorted)
        std::fprintf(out, "  %-14s %s\n", c.name, c.summary);
    std::fprintf(out, "\noptions of every command:\n"
                      "  --quiet          no progress, notes or summaries; warnings and errors only\n"
                      "  --monitor FILE   append the link's packet monitor log to FILE\n"
                      "  --version        (in place of a command) the version of this program\n"
                      "\n'cardwright-cli <command> --help' describes one command.\n");
}

} // namespace

int main(int argc, char** argv)
{
    if (const int status = cw::cli::takeMonitorOption(argc, argv); status >= 0)
        return status;
    if (const int status = cw::cli::takeGlobalOptions(argc, argv); status >= 0)
        return status;
    if (argc < 2) {
        printUsage(stderr);
        return 2;
    }
    const std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        printUsage(stdout);
        return 0;
    }
    for (const cw::cli::Command& c : cw::cli::commands()) {
        if (name == c.name)
            return c.run(argc - 1, argv + 1);
    }
    std::fprintf(stderr, "cardwright-cli: unknown command '%s'\n", name.c_str());
    printUsage(stderr);
    return 2;
}
