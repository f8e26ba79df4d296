#include "app/views/card_actions.h"

#include "app/polling.h"
#include "base/titles.h"
#include "app/views/frm_card_options.h"

namespace cw {

bool refuseWhileBusy(frmCardOptions& window)
{
    // runCardAction refuses, and tells the user why, while another card action runs.
    return window.worker().actionRunning() && !window.runCardAction(Job{}, nullptr, nullptr);
}

bool refuseWithoutCard(frmCardOptions& window)
{
    const std::optional<std::string> reason = cardActionBlocked(window.station().wizard);
    if (reason)
        window.prompts().message(*reason, productTitle, Icon::Warning);
    return reason.has_value();
}

} // namespace cw
