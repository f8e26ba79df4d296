/*
 * Produces the port map anew for each query, from the file the environment names or else from the
 * system scan. A file that cannot be read gives an empty map and a message, not a fall back to the
 * scan. Callers get their own copies of the entries; what stays between calls is the last message
 * reported, under its lock.
 */
#include "vlplink/portmap/device_family.h"
#include "vlplink/portmap/port_map.h"
#include "vlplink/portmap/checked_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    // Held over the comparison, the store and the output, so two threads with the same text do not
    // both print it.
    std::lock_guard lock(mutex);
    // Just the latest text is remembered: A, A, B, A prints A, B, A. A read without complaints
    // leaves it in place, so the same complaint after it stays silent.
    if (text.empty() || text == lastReported)
        return;
    lastReported = text;
    std::fputs(text.c_str(), stderr);
}

std::vector<PortEntry> ReadMapFile(const char* path)
{
    std::vector<std::uint8_t> bytes;
    const files::ReadOutcome read = files::ReadRegularFile(path, kLargestPortMap, bytes, true);
    std::ostringstream diagnostics;
    if (read.status != files::ReadStatus::Read) {
        diagnostics << kPortMapVariable << ": " << PortMapFileProblem(path, read) << "; no ports are mapped\n";
        ReportOnce(diagnostics.str());
        return {};
    }
    auto entries = ParsePortMapFile(std::string(bytes.begin(), bytes.end()), diagnostics);
    ReportOnce(diagnostics.str());
    return entries;
}

} // namespace

std::string PortMapFileProblem(const char* path, const files::ReadOutcome& read)
{
    const std::string name = path;
    switch (read.status) {
    case files::ReadStatus::Read:
        return {};
    case files::ReadStatus::NotRegular:
        return name + " is not a regular file";
    case files::ReadStatus::TooLarge:
        return name + " is " + std::to_string(read.size) + " bytes, more than the " + std::to_string(kLargestPortMap) +
               " bytes a port map can have";
    // These two statuses carry an errno for the text below; the others return before it.
    case files::ReadStatus::OpenFailed:
    case files::ReadStatus::ReadFailed:
        break;
    }
    return "cannot read " + name + ": " + std::strerror(read.error);
}

void AssignNames(std::vector<PortEntry>& entries)
{
    std::map<std::string, int> perFamily;
    for (auto& entry : entries) {
        // The name at index 0 serves as the family key, so drivers without a family of their own
        // share one count: two different ones get Serial0 and Serial1, not Serial0 twice.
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
