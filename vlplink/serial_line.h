// The platform layer of the port: every call the library makes to the serial device, and to the wake-up
// signal its receive thread waits on beside it, goes through here (termios, poll and eventfd on this
// platform). Another platform brings its own serial_line.cpp, serial_baud.cpp and LineRecord.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <termios.h>

namespace vlp::serial {

// The line record of a device, kept as read at open so later settings build on it.
using LineRecord = termios;

// Opens a serial device for reading and writing, not shared with other openers, non-blocking; -1 on
// failure.
int OpenExclusive(const std::string& path);
// Drops the exclusive claim and closes; false when close() failed.
bool CloseExclusive(int fd);

// Reads the device's line record; false on failure.
bool ReadLine(int fd, LineRecord& record);
// Sets the line record again at once; false on failure.
bool RestoreLine(int fd, const LineRecord& record);

enum class Dtr { Unchanged, Off, On };

// Raw mode, the given baud, 8 data bits, no parity, 2 stop bits, reads that return at once, on top of
// the record read at open; then the DTR choice. Pseudo-terminals have no modem lines: a DTR request
// they refuse is not a failure.
bool ApplyLine(int fd, const LineRecord& opened, int32_t baud, Dtr dtr);

// Bytes not yet sent; -1 on failure.
int BytesQueuedForTransmit(int fd);

// Writes all bytes to the non-blocking device. What the driver's queue has no room for waits for room,
// but only for timeoutMs in all: a device that stops reading while it stays connected fills the queue
// for good, and the write then fails instead of holding its caller. The first write is tried even when
// timeoutMs is 0 or less. False when the write failed or did not finish in time.
bool WriteAll(int fd, const uint8_t* bytes, size_t count, int64_t timeoutMs);

// Bytes received and not yet read; -1 on failure.
int BytesWaiting(int fd);

// Reads what the device has waiting into buffer (room bytes at most), after a wait reported input: the
// line returns reads at once, so a read with nothing there reads as the end of the device. gone: the
// device went away (hang-up, unplug) and nothing more will come from it.
struct ReadResult {
    size_t count = 0;
    bool gone = false;
};
ReadResult ReadWaiting(int fd, uint8_t* buffer, size_t room);

// The wake-up signal a receive thread waits on beside its port: -1 when it could not be made.
int OpenWakeSignal();
void CloseWakeSignal(int signal);
// Raises the signal; false when that failed (a signal already raised counts as raised).
bool RaiseWakeSignal(int signal);

// Waits up to timeoutMs for input on the port (portFd negative: the port is not watched) or for the
// wake-up signal, which is taken down again. failed: the wait itself failed; timedOut: nothing
// happened; port: the port has input or a condition (hang-up, error) to report.
struct InputWait {
    bool failed = false;
    bool timedOut = false;
    bool port = false;
};
InputWait AwaitInput(int portFd, int wakeSignal, int timeoutMs);

} // namespace vlp::serial
