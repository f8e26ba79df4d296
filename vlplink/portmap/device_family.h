// Driver families: the kernel driver of a serial device decides the Windows-style driver device name
// that port discovery and the port-kind query read, and the port name rules.
#pragma once

#include <string>
#include <string_view>

namespace vlp::portmap {

// "\Device\USBSER<i>" (cdc_acm), "\Device\VCP<i>" (ftdi_sio), "\Device\slabser<i>" (cp210x),
// "\Device\Serial<i>" (anything else); i counts the devices of that family in map order.
std::string DriverDeviceName(std::string_view driver, int index);

// Port kind by driver device name: 0 virtual-COM-port driver, 1 USB serial class driver, 2 other.
int PortKindOfDeviceName(std::string_view deviceName);

// "COM<n>".
std::string PortName(int port);

// Name under which the Win32 communications functions open a port: "COM<n>" up to 9, "\\.\COM<n>"
// from 10 on.
std::string Win32DeviceName(int port);

} // namespace vlp::portmap
