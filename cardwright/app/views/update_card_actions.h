// The update card actions: "&Update Card" / "&Save Update File" on page 9, "Create Update &Options" on
// page 8 and "Create SD update file" on page 0. The image is built on the user-interface thread and
// written to the card on the programmer worker.
#pragma once

namespace cw {

class frmCardOptions;

void installUpdateCardActions(frmCardOptions& window);

} // namespace cw
