/*
 * Builds port and device names from a prefix and a formatted number, and turns a device name back
 * into a port kind by searching for a family prefix. Both directions must spell the prefixes
 * alike: a change made on one side alone drops that family to kind 2.
 */
#include "vlplink/portmap/device_family.h"

#include <cstdio>

namespace vlp::portmap {

namespace {

std::string Numbered(const char* prefix, const char* format, int number)
{
    // Room enough: a 32-bit int takes at most 11 characters and the terminator.
    char digits[16];
    std::snprintf(digits, sizeof digits, format, number);
    return std::string(prefix) + digits;
}

} // namespace

std::string DriverDeviceName(std::string_view driver, int index)
{
    if (driver == "cdc_acm")
        return Numbered("\\Device\\USBSER", "%03d", index);
    if (driver == "ftdi_sio")
        return Numbered("\\Device\\VCP", "%d", index);
    if (driver == "cp210x")
        return Numbered("\\Device\\slabser", "%d", index);
    return Numbered("\\Device\\Serial", "%d", index);
}

int PortKindOfDeviceName(std::string_view deviceName)
{
    if (deviceName.find("\\Device\\VCP") != std::string_view::npos)
        return 0;
    if (deviceName.find("\\Device\\USBSER") != std::string_view::npos)
        return 1;
    return 2;
}

std::string PortName(int port) { return Numbered("COM", "%d", port); }

std::string Win32DeviceName(int port) { return port <= 9 ? PortName(port) : "\\\\.\\" + PortName(port); }

} // namespace vlp::portmap
