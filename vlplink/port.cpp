// Opening and closing the one port of the library, its line settings, raw writes.
#include "vlplink/link_hooks.h"
#include "vlplink/link_internal.h"
#include "vlplink/portmap/device_family.h"
#include "vlplink/portmap/port_map.h"
#include "vlplink/receive_thread.h"
#include "vlplink/serial_line.h"
#include "vlplink/vlplink.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <thread>

namespace vlp {

namespace {

constexpr int kOpenAttempts = 6;
constexpr auto kOpenAttemptPause = std::chrono::milliseconds(100);

struct Port {
    std::atomic<int> fd{-1};
    std::atomic<int> current{0};
    serial::LineRecord opened{};              // the line record as read at open
    serial::Dtr dtr = serial::Dtr::Unchanged; // SetDTR's choice, for this open only
    ReceiveThread receiver;
};

// Never destroyed: the unload hook still needs it after static destructors may have run.
Port& ThePort()
{
    static Port* port = new Port;
    return *port;
}

// The port is looked up in the map at every attempt: a programmer that turns up while OpenPort is
// trying (a replug, the re-open after a loader) is found by the next attempt.
int TryOpen(int number)
{
    int fd = -1;
    for (int attempt = 0; attempt < kOpenAttempts && fd < 0; ++attempt) {
        if (const std::optional<portmap::PortEntry> entry = portmap::FindPort(number))
            fd = serial::OpenExclusive(entry->devicePath);
        std::this_thread::sleep_for(kOpenAttemptPause);
    }
    return fd;
}

// Steps after the device is open; false when the port had to be given up again.
bool SetUpOpenedPort(Port& port, int number)
{
    if (!serial::ReadLine(port.fd, port.opened)) {
        Settings().closeMode.store(false);
        ReleasePort();
        return false;
    }
    if (!serial::RestoreLine(port.fd, port.opened)) {
        ReleasePort();
        return false;
    }
    port.current.store(number);
    port.dtr = serial::Dtr::Unchanged;
    if (!ApplyLineSettings()) {
        Settings().closeMode.store(false);
        ReleasePort();
        ShowMessage("Failed setting comms parameters", "Set Comms");
        return false;
    }
    if (!port.receiver.Start(port.fd)) {
        ReleasePort();
        return false;
    }
    return true;
}

int32_t OpenPortNumber(int16_t number)
{
    Port& port = ThePort();
    if (number == port.current.load())
        return 1;
    if (port.current.load() != 0) {
        if (!Settings().closeMode.load())
            return 1;
        ReleasePort();
    }
    // The library keeps state for port numbers 1..254 only.
    if (number < portmap::kMinPort || number > portmap::kMaxPort)
        return 0;
    const std::string deviceName = portmap::Win32DeviceName(number);
    port.fd = TryOpen(number);
    if (port.fd < 0) {
        ShowMessage("Unable To open this port", deviceName.c_str(), Icon::Warning);
        return 0;
    }
    return SetUpOpenedPort(port, number) ? 1 : 0;
}

// Applies a new baud rate or DTR choice; on failure the port is closed with close mode cleared.
bool ReapplyOrClose(const char* failureText)
{
    if (ApplyLineSettings())
        return true;
    Settings().closeMode.store(false);
    ReleasePort();
    ShowMessage(failureText, "Set Comms");
    return false;
}

} // namespace

int CurrentPort() { return ThePort().current.load(); }

bool PortIsOpen() { return ThePort().fd >= 0; }

void ReleasePort()
{
    Port& port = ThePort();
    // The port is marked closed before anything else happens, so that a message callback that opens or
    // closes a port from here finds the state consistent and never has this descriptor closed twice.
    const int fd = port.fd.exchange(-1);
    port.current.store(0);
    if (fd < 0)
        return;
    // The receive thread has ended (or, stopped from its own thread, will not touch the port again)
    // before the descriptor is closed, so the number cannot be reused under it.
    const bool stopped = port.receiver.Stop();
    const bool closed = serial::CloseExclusive(fd);
    if (!stopped)
        ShowMessage("Failed setting event mask", "SetCommMask");
    if (!closed)
        ShowMessage("Failed to close port", "Close Port");
}

bool ApplyLineSettings()
{
    Port& port = ThePort();
    if (port.fd >= 0 && serial::ApplyLine(port.fd, port.opened, Settings().baud.load(), port.dtr))
        return true;
    ReleasePort();
    ShowMessage("Error setting new comms params", "SetupComm", Icon::Warning);
    return false;
}

bool WriteBytes(const uint8_t* bytes, size_t count, int64_t deadlineMs)
{
    const int fd = ThePort().fd;
    if (fd < 0)
        return false;
    MonitorLogTransmit(bytes, count);
    return serial::WriteAll(fd, bytes, count, deadlineMs - ClockMs());
}

bool WaitTransmitDrained(int64_t timeoutMs)
{
    const int fd = ThePort().fd;
    const int64_t deadline = ClockMs() + timeoutMs;
    for (;;) {
        const int queued = fd >= 0 ? serial::BytesQueuedForTransmit(fd) : -1;
        if (queued == 0)
            return true;
        if (queued < 0 || (timeoutMs >= 0 && ClockMs() >= deadline))
            return false;
        // Sleep about as long as the queued bytes take on the line (11 bits each), at least 1 ms.
        const int64_t lineMs = static_cast<int64_t>(queued) * 11 * 1000 / std::max(Settings().baud.load(), 1);
        int64_t pause = std::max<int64_t>(1, lineMs);
        if (timeoutMs >= 0)
            pause = std::min(pause, std::max<int64_t>(1, deadline - ClockMs()));
        std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    }
}

void WakeReceiveThread() { ThePort().receiver.Wake(); }

bool BorrowReading() { return ThePort().receiver.Borrow(); }

bool ReceiveBorrowed(int64_t deadlineMs)
{
    const int64_t left = std::clamp<int64_t>(deadlineMs - ClockMs(), 0, INT_MAX);
    return ThePort().receiver.ReceiveBorrowed(static_cast<int>(left));
}

void ReturnReading() { ThePort().receiver.GiveBack(); }

} // namespace vlp

extern "C" VLP_API int32_t OpenPort(int32_t port)
{
    try {
        return vlp::OpenPortNumber(static_cast<int16_t>(port & 0xFFFF));
    } catch (...) {
        return 0;
    }
}

extern "C" VLP_API int32_t CloseComm(void)
{
    if (!vlp::Settings().closeMode.load())
        vlp::ReleasePort();
    return 1;
}

extern "C" VLP_API int32_t SetBaud(int32_t baud)
{
    try {
        vlp::Settings().baud.store(baud);
        vlp::ReapplyOrClose("Failed setting comms parameters");
    } catch (...) {
    }
    return 0;
}

extern "C" VLP_API int32_t SetFastBaud(int32_t baud)
{
    try {
        vlp::Settings().baud.store(baud);
        vlp::ApplyLineSettings();
    } catch (...) {
    }
    return 0;
}

extern "C" VLP_API int32_t GetBaud(void) { return vlp::Settings().baud.load(); }

extern "C" VLP_API int32_t SetDTR(int32_t mode)
{
    const auto dtr = static_cast<int16_t>(mode & 0xFFFF);
    if (dtr > 1)
        return 0;
    try {
        if (dtr >= 0)
            vlp::ThePort().dtr = dtr == 0 ? vlp::serial::Dtr::Off : vlp::serial::Dtr::On;
        return vlp::ReapplyOrClose("Failed setting DTR parameters") ? 1 : 0;
    } catch (...) {
        return 0;
    }
}
