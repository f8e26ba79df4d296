// Arguments of the card commands: operands, options with a value ("--out FILE") and flags ("--yes").
#pragma once

#include "cli/cli_util.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace cw::cli {

struct OptionArgs {
    std::vector<std::string> operands;
    std::map<std::string, std::string> values; // "--out" -> "x.nrc"
    std::set<std::string> flags;               // "--yes"

    std::string value(const std::string& name) const
    {
        const auto it = values.find(name);
        return it == values.end() ? std::string() : it->second;
    }
};

// Parses argv (argv[0] the command name). Returns -1 when the command should go on, otherwise the exit
// code after printing help (0) or a usage error (2).
int parseOptionArgs(const Usage& usage, int argc, char** argv, const std::set<std::string>& valueOptions,
                    const std::set<std::string>& flagOptions, OptionArgs& args);

// Prints a usage error and returns kExitUsage.
int usageError(const Usage& usage, const std::string& problem);

} // namespace cw::cli
