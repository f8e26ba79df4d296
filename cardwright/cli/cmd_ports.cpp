// cardwright-cli ports: the serial ports as the program lists them, and the port it takes for the KP7.
#include "cli/cli_util.h"
#include "cli/command.h"
#include "cli/json_output.h"
#include "station/port_discovery.h"
#include "vlplink/portmap/port_map.h"

#include <cstdio>
#include <optional>

namespace {

// Lists the serial ports and names the one that serves as programmer port, as text or as one JSON
// object. runPorts reads the port map once, keeps the entries that ListSerialPorts accepts and
// passes their display texts to FindProgrammerPort. The number it gets back is then matched to the
// kept entries to find the device path. Both output forms print from these same results, so they
// cannot disagree.
const cw::cli::Usage kUsage{
    "ports", "[--json]",
    "Lists the serial ports of this machine (from the VLPLINK_PORTS map when it is set), each with the\n"
    "suffix of its driver family: \" (BV)\" USB serial class, \" (KP6)\" virtual COM port, \" (Hopper)\"\n"
    "Silicon Labs bridge, and its device path. The last line names the programmer port, the last\n"
    "\"(BV)\" port, with its device path, or \"none\".\n"
    "--json: one object, {\"schema\": 2, \"ports\": [{\"port\", \"entry\", \"device\", \"driver\",\n"
    "\"driverDevice\"}], \"programmerPort\": \"COM<n>\" or null, \"programmerDevice\": its path or null}."};

// Keeps a map entry together with its display text, because the programmer port is chosen from the
// text while the output also needs the device path.
struct ListedPort {
    vlp::portmap::PortEntry entry;
    std::string listed; // "COM7 (BV)"
};

int runPorts(int argc, char** argv)
{
    // The flag has to be taken out before checkArguments, which here allows no operands.
    const bool json = cw::cli::takeJsonFlag(argc, argv);
    if (int done = cw::cli::checkArguments(kUsage, argc, argv, 0); done >= 0)
        return done;
    // One reading of the map for both the list and the programmer port.
    std::vector<ListedPort> ports;
    std::vector<std::string> entries;
    for (const vlp::portmap::PortEntry& entry : vlp::portmap::ListPorts()) {
        // Entries are passed one at a time so that the text returned surely belongs to this entry.
        // An empty answer drops the entry from both vectors.
        const std::vector<std::string> listed = cw::ListSerialPorts({{entry.deviceName, entry.portName}});
        if (listed.empty())
            continue;
        ports.push_back({entry, listed.front()});
        entries.push_back(listed.front());
    }
    // 0 stands for no programmer port. A result of 7 is looked up below as "COM7" among the port
    // names.
    const int port = cw::FindProgrammerPort(entries);
    std::optional<std::string> programmerDevice;
    // There is no break, so if two entries had the same port name the later one would give the
    // path.
    for (const ListedPort& p : ports)
        if (port != 0 && p.entry.portName == "COM" + std::to_string(port))
            programmerDevice = p.entry.devicePath;
    if (json) {
        cw::JsonWriter out;
        out.beginDocument().key("ports").beginArray();
        for (const ListedPort& p : ports) {
            out.beginObject().key("port").value(p.entry.portName).key("entry").value(p.listed);
            out.key("device").value(p.entry.devicePath).key("driver").value(p.entry.driver);
            out.key("driverDevice").value(p.entry.deviceName).endObject();
        }
        out.endArray().key("programmerPort");
        if (port == 0)
            out.null();
        else
            out.value("COM" + std::to_string(port));
        out.key("programmerDevice").value(programmerDevice);
        cw::cli::printJson(out.endObject());
        return cw::cli::kExitOk;
    }
    for (const ListedPort& p : ports)
        std::printf("%s  %s\n", p.listed.c_str(), p.entry.devicePath.c_str());
    if (port == 0)
        std::printf("Programmer port: none\n");
    else
        std::printf("Programmer port: COM%d  %s\n", port, programmerDevice.value_or("").c_str());
    return cw::cli::kExitOk;
}

const cw::cli::Registration reg{{"ports", "list the serial ports and the KP7's port", runPorts}};

} // namespace
