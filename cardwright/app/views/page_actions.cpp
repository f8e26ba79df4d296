#include "compose/views/bezel_page.h"
#include "compose/views/dataset_page.h"
#include "compose/views/interface_page_view.h"
#include "app/views/update_card_actions.h"
#include "app/views/update_file_actions.h"
#include "app/views/card_actions.h"
#include "app/views/frm_card_options.h"

namespace cw {

// Each page-action owner adds one line here (see the comment at the top of frm_card_options.h).
void installPageActions(frmCardOptions& window)
{
    installFormatActions(window);
    installUploadActions(window);
    installUpdateFileActions(window);
    installDatasetActions(window);
    installBezelActions(window);
    installInterfaceActions(window);
    installUpdateCardActions(window);
}

} // namespace cw
