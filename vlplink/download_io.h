// The steps the download threads are made of besides their commands (SendCommand): raw writes with
// the transmit queue drained, and waits for a byte in the verify handover word.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vlp {

// Raw bytes out, given DrainBound(count) to get into the driver's queue; false when they did not.
bool WriteRaw(const uint8_t* bytes, size_t count);
// WriteRaw, then the drain of the queue within drainMs; true when both happened.
bool WriteDrained(const uint8_t* bytes, size_t count, int64_t drainMs);
// Writes the bytes in pieces, each drained within drainMs (negative: DrainBound of the piece).
bool WritePieces(const uint8_t* bytes, size_t count, size_t piece, int64_t drainMs = -1);
// A bound for the drain of count bytes at the current baud when the dialogue names none: twice the
// time on the line, and a second to spare.
int64_t DrainBound(size_t count);

// Waits for the handover word to hold a byte; true when it is the expected one. A different byte ends
// the wait at once, since the word cannot change until it is emptied. With killStops, VLPKillWaitTime
// ends the wait as a miss.
bool AwaitByte(uint8_t expected, int64_t waitMs, bool killStops);

void Pause(int64_t ms);

// The engine's long waits, with an optional cap from VLPLINK_DOWNLOAD_WAIT_CAP_MS (tests use it so a
// missing acknowledgement does not cost 18 s); the cap can only shorten them.
struct DownloadWaits {
    int64_t checksumEchoMs;
    int64_t remainderDrainMs;
    int64_t loaderAckMs;
};
DownloadWaits Waits();

} // namespace vlp
