#include "cli/monitor_option.h"

#include "cli/cli_util.h"
#include "vlplink/vlplink.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace cw::cli {

int takeMonitorOption(int& argc, char** argv)
{
    int at = 1;
    while (at < argc && std::strcmp(argv[at], "--monitor") != 0)
        ++at;
    if (at == argc)
        return -1;
    if (at + 1 >= argc) {
        std::fprintf(stderr, "cardwright-cli: --monitor needs a file name\n");
        return kExitUsage;
    }
    // The library reads a path that starts with "0" as "switch the log off"; such a file is named
    // through the current folder instead, so it is still the file the user meant.
    std::string path = argv[at + 1];
    if (path[0] == '0')
        path = "./" + path;
    if (VLPLogFile(path.c_str()) != 1) {
        std::fprintf(stderr, "cardwright-cli: %s: cannot open the monitor log\n", argv[at + 1]);
        return kExitFailed;
    }
    for (int i = at; i + 2 <= argc; ++i)
        argv[i] = argv[i + 2];
    argc -= 2;
    return -1;
}

} // namespace cw::cli
