// Finding the KP7 among the system's serial ports. Each port is a pair of the driver's device name (as the
// Windows registry names it, e.g. "\Device\USBSER000") and the port name ("COM7"); the list entries are the
// port names with a suffix for the driver family, and the programmer is the last USB serial ("(BV)") port.
#pragma once

#include <string>
#include <vector>

namespace cw {

struct SerialPortValue {
    std::string deviceName;
    std::string portName;
};

// Every port is kept, however many the system lists.
std::vector<std::string> ListSerialPorts(const std::vector<SerialPortValue>& values);
int FindProgrammerPort(const std::vector<std::string>& entries);

// The port number of the programmer among ports, 0 when there is none: the one rule by which the station's
// polling and every command of cardwright-cli find the KP7.
int programmerPort(const std::vector<SerialPortValue>& ports);

// The serial ports of this machine from the shared port map.
std::vector<SerialPortValue> systemSerialPorts();

} // namespace cw
