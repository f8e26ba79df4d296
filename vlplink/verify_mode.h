// Switching verify mode, shared by SetVerifyMode, GetBulkData and the download engine.
#pragma once

namespace vlp {

bool VerifyModeOn();
// On starts the verify buffer afresh. Both wake the receive thread, which holds bytes back in the
// driver while the handover word is full.
void SetVerify(bool on);
// Empties the handover word so the receive thread hands over the next byte.
void ReadyForNextByte();

} // namespace vlp
