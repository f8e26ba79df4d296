// The port map: which device path, kernel driver and Windows-style driver device name stand behind
// each port number 1..254. Read from the file that VLPLINK_PORTS names (one "COM<n> <path> <driver>"
// a line), else from the system's serial devices.
#pragma once

#include "vlplink/portmap/checked_file.h"

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vlp::portmap {

struct PortEntry {
    int number = 0;           // 1..254
    std::string devicePath;   // e.g. /dev/ttyACM0
    std::string driver;       // kernel driver name, e.g. cdc_acm
    std::string deviceName;   // driver device name as the registry would list it, e.g. \Device\USBSER000
    std::string portName;     // "COM<n>"
};

constexpr int kMinPort = 1;
constexpr int kMaxPort = 254;
constexpr const char* kPortMapVariable = "VLPLINK_PORTS";

// Fills deviceName and portName of each entry; devices of one family are counted in list order.
void AssignNames(std::vector<PortEntry>& entries);

// Entries of a port map file in file order; blank lines and lines starting with '#' are skipped, and
// so is each malformed line or repeated port number, with one line on diagnostics.
std::vector<PortEntry> ParsePortMapFile(std::string_view text, std::ostream& diagnostics);

// The serial devices of the system, ordered by port number: ttyS<k> is COM<k+1>, ttyUSB<k> COM<33+k>,
// ttyACM<k> COM<65+k>. Devices without a device link (virtual ones) and serial8250 ports that do not
// exist are left out.
std::vector<PortEntry> ScanSystem(const std::filesystem::path& sysClassTty = "/sys/class/tty",
                                  const std::filesystem::path& devDir = "/dev");

// The current map: the VLPLINK_PORTS file when the variable is set (the file is the whole map, read
// afresh on each call), else the system scan. Diagnostics go to standard error, each text once in a row.
std::vector<PortEntry> ListPorts();
// The largest port map file read, and why a map file could not be read, naming it (empty when it was).
constexpr std::uint64_t kLargestPortMap = 1 << 20;
std::string PortMapFileProblem(const char* path, const files::ReadOutcome& read);
std::optional<PortEntry> FindPort(int number);

} // namespace vlp::portmap
