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
    // A vector of its own, so sorting the help by name leaves the order of the command table
    // alone.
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

// Edits (insertions, deletions, substitutions) that turn a into b.
std::size_t editDistance(const std::string& a, const std::string& b)
{
    // One row of the edit table is enough: after round i, row[j] is the distance from the first i
    // characters of a to the first j of b. Row 0 is j insertions.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // Saved before it is overwritten, because the next column needs it as its diagonal.
            // The new cell is the cheapest of a deletion, an insertion and a substitution, the
            // last being free when the characters match.
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The command nearest to a mistyped name, when one is near enough to be meant: a few edits away, or one
// whose name starts with what was typed.
std::string nearestCommand(const std::string& name)
{
    std::string best;
    // One more than the largest distance accepted: a 6-letter name allows 2 edits, a 12-letter
    // name 4.
    std::size_t bestDistance = std::max<std::size_t>(2, name.size() / 3) + 1;
    for (const cw::cli::Command& c : cw::cli::commands()) {
        const std::string candidate = c.name;
        // A typed beginning of three or more letters counts as one edit, since the plain distance
        // from "stats" to "stats-json" is 5 and would be too far.
        const std::size_t d = candidate.rfind(name, 0) == 0 && name.size() >= 3 ? 1 : editDistance(name, candidate);
        // Ties go to the alphabetically first name, so the suggestion does not depend on table
        // order. While best is empty a tie is with the starting limit and is not accepted.
        if (d < bestDistance || (d == bestDistance && !best.empty() && candidate < best)) {
            best = candidate;
            bestDistance = d;
        }
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    // Both option passes shrink argv before the command name is read, so the name is found at
    // argv[1] even when these options precede it.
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
        // The command sees its own name as argv[0], which is where parseOptionArgs expects it.
        if (name == c.name)
            return c.run(argc - 1, argv + 1);
    }
    std::fprintf(stderr, "cardwright-cli: unknown command '%s'", name.c_str());
    if (const std::string near = nearestCommand(name); !near.empty())
        std::fprintf(stderr, "; did you mean '%s'?", near.c_str());
    std::fprintf(stderr, "\nsee 'cardwright-cli --help'\n");
    return 2;
}
