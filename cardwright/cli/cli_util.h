// Helpers the cardwright-cli subcommands share: the --help / usage convention, one-line error messages
// that name the file and the problem, and reading a raw record file whole.
#pragma once

#include "reports/raw_record_file.h"

#include <cstdio>
#include <string>

namespace cw::cli {

struct Usage {
    const char* command;  // "log-csv"
    const char* synopsis; // "IN.nrc OUT.csv"
    const char* description;
    // The command talks to the KP7: exit status 3 when there is no programmer or no card.
    bool programmer = false;
};

// Exit codes shared by every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNoProgrammer = 3; // no programmer answers, or no card in it

// Prints the usage line, the description and the exit codes of the command.
void printUsage(std::FILE* out, const Usage& usage);

// After a usage error: "see 'cardwright-cli <command> --help'" on standard error.
void printHelpHint(const Usage& usage);

// Checks argv (argv[0] the command name) for exactly `operands` file operands. Returns -1 when the
// command should go on, otherwise the exit code after printing help (0) or a usage error (2).
int checkArguments(const Usage& usage, int argc, char** argv, int operands);

// Prints "cardwright-cli <command>: <file>: <problem>" on standard error and returns kExitFailed.
int fileError(const Usage& usage, const std::string& file, const std::string& problem);

// Loads a raw record file and insists that it holds every record its header announces.
bool loadWholeRawFile(const Usage& usage, const std::string& path, RawRecordFile& file);

// Replaces path with text; reports a failure through fileError.
bool writeOutput(const Usage& usage, const std::string& path, const std::string& text);

} // namespace cw::cli
