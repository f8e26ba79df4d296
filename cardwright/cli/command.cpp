/*
 * Holds the one command table, made on first use so that registrations in any file can fill it
 * during static initialisation.
 */
#include "cli/command.h"

#include <algorithm>
#include <cstring>

namespace cw::cli {

std::vector<Command>& commands()
{
    static std::vector<Command> table;
    return table;
}

} // namespace cw::cli
