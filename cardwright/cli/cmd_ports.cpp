// cardwright-cli ports: the serial ports as the program lists them, and the port it takes for the KP7.
#include "cli/cli_util.h"
#include "cli/command.h"
#include "station/port_discovery.h"

#include <cstdio>

namespace {

const cw::cli::Usage kUsage{
    "ports", "",
    "Lists the serial ports of this machine (from the VLPLINK_PORTS map when it is set), each with the\n"
    "suffix of its driver family: \" (BV)\" USB serial class, \" (KP6)\" virtual COM port, \" (Hopper)\"\n"
    "Silicon Labs bridge. The last line names the programmer port, the last \"(BV)\" port, or \"none\"."};

int runPorts(int argc, char** argv)
{
    if (int done = cw::cli::checkArguments(kUsage, argc, argv, 0); done >= 0)
        return done;
    const std::vector<std::string> entries = cw::ListSerialPorts(cw::systemSerialPorts());
    for (const std::string& entry : entries)
        std::printf("%s\n", entry.c_str());
    const int port = cw::FindProgrammerPort(entries);
    if (port == 0)
        std::printf("Programmer port: none\n");
    else
        std::printf("Programmer port: COM%d\n", port);
    return cw::cli::kExitOk;
}

const cw::cli::Registration reg{{"ports", "list the serial ports and the KP7's port", runPorts}};

} // namespace
