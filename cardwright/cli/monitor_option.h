// The option "--monitor FILE" that every command takes: the link library's packet monitor log is on
// for the run, appended to FILE.
#pragma once

namespace cw::cli {

// Removes "--monitor FILE" from argv (argc shrinks) and switches the log on. Returns -1 to go on,
// otherwise the exit code (usage error, or the log could not be opened).
int takeMonitorOption(int& argc, char** argv);

} // namespace cw::cli
