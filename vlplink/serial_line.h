// termios layer of the port: exclusive open, line settings, DTR, queue counts.
#pragma once

#include <cstdint>
#include <string>
#include <termios.h>

namespace vlp::serial {

// Opens a serial device for reading and writing, not shared with other openers, non-blocking; -1 on
// failure.
int OpenExclusive(const std::string& path);
// Drops the exclusive claim and closes; false when close() failed.
bool CloseExclusive(int fd);

enum class Dtr { Unchanged, Off, On };

// Raw mode, the given baud, 8 data bits, no parity, 2 stop bits, reads that return at once, on top of
// the record read at open; then the DTR choice. Pseudo-terminals have no modem lines: a DTR request
// they refuse is not a failure.
bool ApplyLine(int fd, const termios& opened, int32_t baud, Dtr dtr);

// Bytes waiting to be read; -1 on failure.
int BytesWaiting(int fd);
// Bytes not yet sent; -1 on failure.
int BytesQueuedForTransmit(int fd);

} // namespace vlp::serial
