// What the parts of vlplink built on the link core (bulk reads, verify mode, download engine) use:
// the process-wide settings, the port, frames and the transaction, waiting without spinning, messages.
// Everything here runs on the caller's thread (or the download thread) unless it says otherwise.
#pragma once

#include "vlplink/codec/crc16.h"
#include "vlplink/codec/frame.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

struct VlpRecord;

namespace vlp {

// Library-wide settings. They survive CloseComm and OpenPort and change only through the exports and
// the operations that the other parts name. Atomic because the download thread reads and writes them.
struct LinkSettings {
    std::atomic<int32_t> baud{9600};
    std::atomic<uint8_t> replyTimeoutSeconds{1};
    std::atomic<uint8_t> retryCount{5};
    std::atomic<bool> messageMode{true};
    std::atomic<bool> closeMode{false};
    std::atomic<int32_t> addressOverride{-1};  // negative: none
    std::atomic<int32_t> downSpeedFlag{1};
    std::atomic<uint8_t> downloadOptionFlag{0};
};
LinkSettings& Settings();

// Port. CurrentPort() is 0 while no port is open.
int CurrentPort();
bool PortIsOpen();
// Closes the port and stops its receive thread; also from the receive thread or a message callback.
void ReleasePort();
bool ApplyLineSettings();  // baud, 8N2, DTR choice; on failure the port is released and a message shown
int QueryPortKind(int port);  // 0 virtual-COM-port driver, 1 USB serial class driver, 2 anything else

// Raw writes. WriteBytes logs the bytes as a transmit entry first, then writes them as the driver's
// queue has room, until the clock (ClockMs) reaches deadlineMs; false when no port, the write failed, or
// not every byte went before the deadline (a device that stopped reading leaves the queue full).
bool WriteBytes(const uint8_t* bytes, size_t count, int64_t deadlineMs);
// Blocks until the driver's transmit queue is empty or timeoutMs passes (negative: no limit);
// true when drained. Stands for the transmit-empty event.
bool WaitTransmitDrained(int64_t timeoutMs);

// Frames and the transaction.
void SetCurrentAddress(uint8_t address);          // address bits of the frames that SendFrame builds
void SendFrame(const uint8_t* data, int length);  // length 0..kMaxCommandData
int PollReply();  // 0 still waiting, 1 reply accepted, 2 failed (one step, never blocks)
int WaitReply();  // PollReply until it is not 0, sleeping (on the port, with the reading borrowed) until the
                 // reply or the deadline
// Copies the data of the last accepted reply (length = its length byte) to out (room for 255 bytes)
// and returns the length.
int CopyReply(uint8_t* out);
void FeedReceiver(uint8_t byte);  // receive thread, packet mode

// A command through Command, to the download address if one is set; returns the reply's first data byte,
// the refusing code, or 0 when nothing came. The reply record is filled when one is given.
uint8_t SendCommand(const uint8_t* data, size_t length, VlpRecord* reply = nullptr);
inline uint8_t SendCommand(std::span<const uint8_t> data, VlpRecord* reply = nullptr)
{
    return SendCommand(data.data(), data.size(), reply);
}
// SYNC with one second and two re-sends (settings that stay); true when answered 0xF0.
bool SyncAnswered();

// Waiting. The receive thread calls NotifyWaiters after every batch of bytes it has dispatched; anything
// else that publishes what a waiter waits for calls it too. WaitUntil sleeps until ready() is true or
// the clock reaches deadlineMs, and returns ready().
void NotifyWaiters();
bool WaitUntil(const std::function<bool()>& ready, int64_t deadlineMs);
// Wakes the receive thread so it looks at the receive mode again: call it after emptying the verify
// handover word or after changing the receive mode, since bytes wait in the driver meanwhile.
void WakeReceiveThread();
// A transaction's wait for its reply reads the port on the transaction's own thread, so the reply wakes
// it directly (receive_thread.h). BorrowReading is false when the receive thread keeps the reading (no
// port, a receive mode other than packet mode); ReceiveBorrowed waits for bytes until deadlineMs at most
// and hands them on, false when there is no loan or it ended (port released); ReturnReading ends the loan.
bool BorrowReading();
bool ReceiveBorrowed(int64_t deadlineMs);
void ReturnReading();

// Messages, shown only while message mode is on: to the callback of SetMessageCallback, else one line
// "<caption>: <text>" on standard error.
enum class Icon : int32_t { None = 0, Warning = 1, Error = 2, Information = 3 };
void ShowMessage(const char* text, const char* caption, Icon icon = Icon::None);

// Milliseconds from an arbitrary start; never goes back.
int64_t ClockMs();

// Set by VLPKillWaitTime, cleared by Command after each send and by the start of a download.
std::atomic<bool>& KillFlag();

} // namespace vlp
