// Runs a shell command line as a user would type it and keeps its standard output.
#pragma once

#include <cstdio>
#include <string>

#include <sys/wait.h>

namespace cw::test {

// The exit status of the command (-1 when it did not exit normally); its standard output goes to out.
inline int RunShell(const std::string& command, std::string& out)
{
    out.clear();
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace cw::test
