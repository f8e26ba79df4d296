/*
 * Finds the programmer's port number in two steps. ListSerialPorts turns each pair of device and
 * port name into a list entry with a driver family suffix, and FindProgrammerPort reads that
 * suffix back to pick the port. A suffix changed in the families table must therefore still match
 * the test there.
 */
#include "station/port_discovery.h"

#include "vlplink/portmap/port_map.h"

#include <algorithm>
#include <cctype>

namespace cw {

namespace {

struct Family {
    const char* prefix;
    const char* suffix;
};

const Family families[] = {
    {"\\Device\\VCP", " (KP6)"},
    {"\\Device\\USBSER", " (BV)"},
    {"\\Device\\slabser", " (Hopper)"},
};

// An empty name counts as blank too, since all_of is true for an empty range.
bool blank(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

// Leading decimal digits, as a BASIC Val() reads them; no digits gives 0.
int leadingNumber(const std::string& text)
{
    int value = 0;
    for (char c : text) {
        // Stopping above 100000 keeps the value from overflowing: the largest result is 1000009.
        if (!std::isdigit(static_cast<unsigned char>(c)) || value > 100000)
            break;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::string upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

std::vector<std::string> ListSerialPorts(const std::vector<SerialPortValue>& values)
{
    std::vector<std::string> entries;
    for (const SerialPortValue& value : values) {
        if (blank(value.deviceName))
            continue;
        std::string entry = value.portName;
        for (const Family& family : families) {
            // rfind with position 0 matches only at the start of the name, so this is a prefix
            // test.
            if (value.deviceName.rfind(family.prefix, 0) == 0)
                entry += family.suffix;
        }
        entries.push_back(entry);
    }
    return entries;
}

int FindProgrammerPort(const std::vector<std::string>& entries)
{
    int port = 0;
    for (const std::string& entry : entries) {
        // The suffix is five characters with its space: "COM7 (BV)" is cut to "COM7", and the
        // digits after the first three letters give 7. The loop does not stop at a match, so a
        // later "COM12 (BV)" would win with 12.
        if (entry.size() < 5 || upper(entry.substr(entry.size() - 4)) != "(BV)")
            continue;
        const std::string name = entry.substr(0, entry.size() - 5);
        port = leadingNumber(name.size() > 3 ? name.substr(3) : std::string());
    }
    return port;
}

int programmerPort(const std::vector<SerialPortValue>& ports)
{
    return FindProgrammerPort(ListSerialPorts(ports));
}

std::vector<SerialPortValue> systemSerialPorts()
{
    std::vector<SerialPortValue> values;
    for (const vlp::portmap::PortEntry& entry : vlp::portmap::ListPorts())
        values.push_back({entry.deviceName, entry.portName});
    return values;
}

} // namespace cw
