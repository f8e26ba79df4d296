// Page 5's load button: picks a dataset (.bv1) or bezel (.rbz) file, reads it into the station's update and
// shows it on the update pages; the wizard follows the load from start to end.
#pragma once

namespace cw {

class frmCardOptions;

void installUpdateFileActions(frmCardOptions& window);

} // namespace cw
