// Options cardwright-cli takes before or after any command: "--quiet" (anywhere) and "--version" (in
// place of a command).
#pragma once

namespace cw::cli {

// Removes "--quiet" from argv (argc shrinks) and answers "--version". Returns -1 to go on, otherwise
// the exit code.
int takeGlobalOptions(int& argc, char** argv);

} // namespace cw::cli
