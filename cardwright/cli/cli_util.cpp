/*
 * Gives the subcommands one way to check arguments, word errors and choose exit codes.
 * checkArguments either ends the command with an exit code or returns -1 to let it go on. The
 * loading and writing helpers then report through fileError and return false, leaving the caller
 * to return its own exit code. Help asked for goes to standard output, while errors go to standard
 * error.
 */
#include "cli/cli_util.h"

#include "base/file_bytes.h"

#include <cstdio>
#include <cstring>

namespace cw::cli {

void printUsage(std::FILE* out, const Usage& usage)
{
    std::fprintf(out, "usage: cardwright-cli %s %s\n\n%s\n", usage.command, usage.synopsis, usage.description);
    std::fprintf(out, "\nAlso: --quiet (warnings and errors only), --monitor FILE (see 'cardwright-cli --help').\n");
    std::fprintf(out, "\nExit status:\n  0  done\n  1  the action failed\n  2  bad arguments\n%s",
                 usage.programmer ? "  3  no programmer or no card\n" : "");
}

void printHelpHint(const Usage& usage)
{
    std::fprintf(stderr, "see 'cardwright-cli %s --help'\n", usage.command);
}

int checkArguments(const Usage& usage, int argc, char** argv, int operands)
{
    // Help is looked for in a pass of its own, so it wins even when a bad option stands before it.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            printUsage(stdout, usage);
            return kExitOk;
        }
    }
    for (int i = 1; i < argc; ++i) {
        // A lone "-" is not taken for standard input: every operand here names a file.
        if (argv[i][0] == '-') {
            std::fprintf(stderr, "cardwright-cli %s: unknown option '%s'\n", usage.command, argv[i]);
            printHelpHint(usage);
            return kExitUsage;
        }
    }
    // argv[0] is the command name, so argc - 1 is the number of operands.
    if (argc - 1 != operands) {
        std::fprintf(stderr, "cardwright-cli %s: expected %d file names, got %d\n", usage.command, operands, argc - 1);
        printHelpHint(usage);
        return kExitUsage;
    }
    return -1;
}

// Returns the exit code so that a caller can print and leave in one statement. The comparison
// takes in the space after the name: for file "a.nrc", a problem starting "a.nrc " is printed as
// it stands, while any other gets the name put in front.
int fileError(const Usage& usage, const std::string& file, const std::string& problem)
{
    // A reader's reason may name the file already ("<file> is not a regular file").
    if (problem.compare(0, file.size() + 1, file + " ") == 0)
        std::fprintf(stderr, "cardwright-cli %s: %s\n", usage.command, problem.c_str());
    else
        std::fprintf(stderr, "cardwright-cli %s: %s: %s\n", usage.command, file.c_str(), problem.c_str());
    return kExitFailed;
}

bool loadWholeRawFile(const Usage& usage, const std::string& path, RawRecordFile& file)
{
    std::string error;
    if (!loadRawRecordFile(path, file, error)) {
        fileError(usage, path, error);
        return false;
    }
    // A file can load without error and still hold fewer records than announced, so this is a
    // separate test.
    if (!file.complete()) {
        fileError(usage, path,
                  "header announces " + std::to_string(file.announced) + " records but the file holds " +
                      std::to_string(file.recordCount()) + " blocks after it");
        return false;
    }
    return true;
}

bool writeOutput(const Usage& usage, const std::string& path, const std::string& text)
{
    std::string error;
    if (replaceFileText(path, text, error))
        return true;
    fileError(usage, path, "cannot write: " + error);
    return false;
}

} // namespace cw::cli
