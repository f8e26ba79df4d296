// Arguments of the card commands: operands, options with a value ("--out FILE") and flags ("--yes").
#pragma once

#include "cli/cli_util.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace cw::cli {

struct OptionArgs {
    std::vector<std::string> operands;
    std::map<std::string, std::string> values; // the last value of each option: "--out" -> "x.nrc"
    // Every option with its value in the order given, for the options that may be repeated.
    std::vector<std::pair<std::string, std::string>> options;
    std::set<std::string> flags; // "--yes"

    bool has(const std::string& name) const { return flags.count(name) != 0 || values.count(name) != 0; }
    std::string value(const std::string& name) const
    {
        const auto it = values.find(name);
        return it == values.end() ? std::string() : it->second;
    }
};

// Options with a value that are known by their form rather than listed (the dataset edits).
using OptionTest = std::function<bool(const std::string& option)>;

// Parses argv (argv[0] the command name). Returns -1 when the command should go on, otherwise the exit
// code after printing help (0) or a usage error (2).
int parseOptionArgs(const Usage& usage, int argc, char** argv, const std::set<std::string>& valueOptions,
                    const std::set<std::string>& flagOptions, OptionArgs& args,
                    const OptionTest& isValueOption = nullptr);

// Prints a usage error and returns kExitUsage.
int usageError(const Usage& usage, const std::string& problem);

} // namespace cw::cli
