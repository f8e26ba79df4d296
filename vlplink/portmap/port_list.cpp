#include "vlplink/portmap/device_family.h"
#include "vlplink/portmap/port_map.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace vlp::portmap {

namespace {

// The map is read on every poll of the program; repeating the same complaint each time helps nobody.
void ReportOnce(const std::string& text)
{
    static std::mutex mutex;
    static std::string lastReported;
    std::lock_guard lock(mutex);
    if (text.empty() || text == lastReported)
        return;
    lastReported = text;
    std::fputs(text.c_str(), stderr);
}

std::vector<PortEntry> ReadMapFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream diagnostics;
    if (!in) {
        diagnostics << kPortMapVariable << ": cannot read " << path << "; no ports are mapped\n";
        ReportOnce(diagnostics.str());
        return {};
    }
    std::ostringstream text;
    text << in.rdbuf();
    auto entries = ParsePortMapFile(text.str(), diagnostics);
    ReportOnce(diagnostics.str());
    return entries;
}

} // namespace

void AssignNames(std::vector<PortEntry>& entries)
{
    std::map<std::string, int> perFamily;
    for (auto& entry : entries) {
        const std::string family = DriverDeviceName(entry.driver, 0);
        entry.deviceName = DriverDeviceName(entry.driver, perFamily[family]++);
        entry.portName = PortName(entry.number);
    }
}

std::vector<PortEntry> ListPorts()
{
    const char* path = std::getenv(kPortMapVariable);
    if (path && *path)
        return ReadMapFile(path);
    return ScanSystem();
}

std::optional<PortEntry> FindPort(int number)
{
    for (auto& entry : ListPorts())
        if (entry.number == number)
            return entry;
    return std::nullopt;
}

} // namespace vlp::portmap
