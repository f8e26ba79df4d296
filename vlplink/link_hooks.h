// Seams between the link core (port, receive thread, codec) and the parts built on it:
// the packet monitor log, bulk and verify receive modes, and the download engine.
// The core calls these; each is defined by the part that owns it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vlp {

// Packet monitor log. The core calls MonitorLogTransmit for every write to the port (before writing),
// MonitorLogReceived for every complete frame whose CRC is good (de-stuffed, from the start byte),
// and MonitorLogNoReply when a reply deadline passes. Each returns at once when the log is off.
void MonitorLogTransmit(const uint8_t* bytes, size_t count);
void MonitorLogReceived(const uint8_t* frame, size_t count);
void MonitorLogNoReply();

// Receive modes, read by the receive thread for every byte.
enum class ReceiveMode { Packet, Bulk, Verify };
ReceiveMode CurrentReceiveMode();
void BulkStore(uint8_t byte);  // bulk mode: every received byte
bool VerifyCanTake();          // verify mode: true when the handover word is empty
void VerifyPut(uint8_t byte);  // verify mode: called only after VerifyCanTake() returned true

// Library load and unload.
void DownloadOnLoad();     // RAM download status to idle
void MonitorLogOnUnload(); // close the log

} // namespace vlp
