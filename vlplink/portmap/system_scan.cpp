/*
 * Builds the port map from the tty class directory: the entry's name gives the number, its device
 * link shows that something stands behind it, and the driver link names the family. Entries that
 * fail a step are dropped silently. Directory order is unspecified, so the list is sorted before
 * names are assigned; otherwise the count within a family could differ between scans.
 */
#include "vlplink/portmap/port_map.h"

#include <algorithm>
#include <charconv>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace vlp::portmap {

namespace fs = std::filesystem;

namespace {

// Port number of a tty name, or 0 when it is not a serial device of the map or lies above 254.
int NumberOf(const std::string& name)
{
    static const std::pair<std::string_view, int> kinds[] = {{"ttyS", 1}, {"ttyUSB", 33}, {"ttyACM", 65}};
    for (const auto& [prefix, base] : kinds) {
        // At most three characters may follow the prefix, which keeps the index small enough that
        // adding the base cannot overflow.
        if (name.size() <= prefix.size() || name.size() > prefix.size() + 3 || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        int index = 0;
        const char* end = name.data() + name.size();
        const auto [ptr, ec] = std::from_chars(name.data() + prefix.size(), end, index);
        if (ec != std::errc() || ptr != end)
            return 0;
        // ttyUSB221 gives 33 + 221 = 254, the last port; ttyUSB222 gives 0 and is left out.
        return base + index <= kMaxPort ? base + index : 0;
    }
    return 0;
}

// The kernel lists 32 serial8250 ports whatever the hardware; only those with a known UART exist.
bool Serial8250Exists(const fs::path& device)
{
    // O_NONBLOCK keeps the open from waiting for a carrier signal. A port that cannot be opened,
    // for want of permission for example, counts as absent.
    const int fd = ::open(device.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    serial_struct info{};
    const bool exists = ::ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type != PORT_UNKNOWN;
    ::close(fd);
    return exists;
}

std::string DriverOf(const fs::path& ttyEntry)
{
    std::error_code ec;
    // The link is read, not followed; the last part of its target is the driver name. A missing
    // link gives an empty name, which drops the entry.
    const fs::path driver = fs::read_symlink(ttyEntry / "device" / "driver", ec);
    return ec ? std::string() : driver.filename().string();
}

} // namespace

std::vector<PortEntry> ScanSystem(const fs::path& sysClassTty, const fs::path& devDir)
{
    std::vector<PortEntry> entries;
    std::error_code ec;
    // With the error code, a directory that cannot be opened gives an empty loop instead of an
    // exception.
    for (const auto& item : fs::directory_iterator(sysClassTty, ec)) {
        const std::string name = item.path().filename().string();
        const int number = NumberOf(name);
        if (number == 0 || !fs::exists(item.path() / "device", ec))
            continue;
        const std::string driver = DriverOf(item.path());
        // The probe opens the device, so it runs for serial8250 alone; opening a serial port can
        // raise its modem lines.
        if (driver.empty() || (driver == "serial8250" && !Serial8250Exists(devDir / name)))
            continue;
        entries.push_back(PortEntry{number, (devDir / name).string(), driver, {}, {}});
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.number < b.number; });
    AssignNames(entries);
    return entries;
}

} // namespace vlp::portmap
