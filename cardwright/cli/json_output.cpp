/*
 * Gives commands their --json switch, taken out of argv in place, and the printing of the finished
 * document.
 */
#include "cli/json_output.h"

#include <cstdio>
#include <cstring>

namespace cw::cli {

void printJson(const JsonWriter& json)
{
    std::printf("%s\n", json.text().c_str());
}

bool takeJsonFlag(int& argc, char** argv)
{
    bool found = false;
    // Slot 0, the command name, stays where it is.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--json") == 0)
            found = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return found;
}

} // namespace cw::cli
