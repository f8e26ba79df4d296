#include "compose/views/bezel_page.h"
#include "compose/views/dataset_page.h"
#include "compose/views/interface_page_view.h"
#include "compose/views/update_card_actions.h"
#include "station/views/card_actions.h"
#include "station/views/frm_card_options.h"

namespace cw {

// Each page-action owner adds one line here (see the comment at the top of frm_card_options.h).
void installPageActions(frmCardOptions& window)
{
    installFormatActions(window);
    installUploadActions(window);
    installDatasetActions(window);
    installBezelActions(window);
    installInterfaceActions(window);
    installUpdateCardActions(window);
}

} // namespace cw
