#include "compose/views/interface_page_view.h"
#include "station/views/card_actions.h"
#include "station/views/frm_card_options.h"

namespace cw {

// Each page-action owner adds one line here (see the comment at the top of frm_card_options.h).
void installPageActions(frmCardOptions& window)
{
    installFormatActions(window);
    installUploadActions(window);
    installInterfaceActions(window);
}

} // namespace cw
