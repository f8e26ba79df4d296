// The command table of cardwright-cli. Each subcommand file registers one entry:
//
//   static const cw::cli::Registration reg{{"log-csv", "decode a raw record file into CSV", runLogCsv}};
//
// run() receives argv with argv[0] the command name. Exit status: 0 success, 1 bad input or failed action,
// 2 bad usage, 3 no programmer or no card (commands whose Usage sets `programmer`).
#pragma once

#include <vector>

namespace cw::cli {

struct Command {
    const char* name;
    const char* summary;
    int (*run)(int argc, char** argv);
};

std::vector<Command>& commands();

struct Registration {
    explicit Registration(const Command& c) { commands().push_back(c); }
};

} // namespace cw::cli
