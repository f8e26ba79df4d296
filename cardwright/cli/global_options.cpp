/*
 * Takes the program-wide switches out of argv before main looks up the command; --version is
 * answered only as the first argument.
 */
#include "cli/global_options.h"

#include "cli/cli_util.h"
#include "cli/terminal_progress.h"
#include "cardwright_version.h"

#include <cstdio>
#include <cstring>

namespace cw::cli {

int takeGlobalOptions(int& argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("cardwright-cli %s\n", CARDWRIGHT_VERSION_TEXT);
        return kExitOk;
    }
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quiet") == 0)
            setQuiet(true);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    // kept never exceeds the old argc, so the terminator lands inside the array.
    argv[argc] = nullptr;
    return -1;
}

} // namespace cw::cli
