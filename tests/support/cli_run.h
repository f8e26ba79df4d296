// Runs cardwright-cli as a user runs it from a shell: the simulated KP7's port map and a data folder
// under the test's temporary folder, standard input from a file, standard output and error captured.
#pragma once

#include "support/shell_run.h"
#include "support/temp_folder.h"

#include <cstdlib>
#include <string>

namespace cw::test {

struct CliRun {
    int status;
    std::string out;
    std::string err;
};

// Runs a program of the build (cardwright-cli, kp7sim, cardmaker, cardwright) with the given argument
// text. environment: further "NAME='value' " words put before the command.
inline CliRun RunProgram(const TempFolder& dir, const std::string& program, const std::string& arguments,
                         const std::string& input = "", const std::string& environment = "")
{
    WriteFile(dir / "stdin", std::vector<uint8_t>(input.begin(), input.end()));
    const std::string command = environment + "VLPLINK_PORTS='" + (dir / "ports").string() + "' XDG_DATA_HOME='" +
                                dir.path().string() + "' '" + std::getenv("CW_BIN_DIR") + "/" + program + "' " +
                                arguments + " <'" + (dir / "stdin").string() + "' 2>'" + (dir / "stderr").string() +
                                "'";
    CliRun run{-1, {}, {}};
    run.status = RunShell(command, run.out);
    const std::vector<uint8_t> err = ReadFile(dir / "stderr");
    run.err.assign(err.begin(), err.end());
    return run;
}

inline CliRun RunCli(const TempFolder& dir, const std::string& arguments, const std::string& input = "",
                     const std::string& environment = "")
{
    return RunProgram(dir, "cardwright-cli", arguments, input, environment);
}

} // namespace cw::test
