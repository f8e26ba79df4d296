// Baud rate of an open serial device, any integer rate (28800 and the like included).
// Kept apart from serial_line.cpp because the kernel's termios2 header clashes with <termios.h>.
#pragma once

#include <cstdint>

namespace vlp::serial {

bool SetBaudRate(int fd, int32_t baud);

} // namespace vlp::serial
