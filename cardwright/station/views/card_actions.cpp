#include "station/views/card_actions.h"

#include "station/views/frm_card_options.h"

namespace cw {

bool refuseWhileBusy(frmCardOptions& window)
{
    // runCardAction refuses, and tells the user why, while another card action runs.
    return window.worker().actionRunning() && !window.runCardAction(Job{}, nullptr, nullptr);
}

} // namespace cw
