// Inactive definitions of the seams in link_hooks.h until the monitor log, bulk/verify and download
// parts are in place. Each part deletes its group from this file when it lands.
#include "vlplink/link_hooks.h"

namespace vlp {

ReceiveMode CurrentReceiveMode() { return ReceiveMode::Packet; }
void BulkStore(uint8_t) {}
bool VerifyCanTake() { return false; }
void VerifyPut(uint8_t) {}

void DownloadOnLoad() {}

} // namespace vlp
