#include "station/views/frm_card_options.h"

namespace cw {

// Each page-action owner adds one line here (see the comment at the top of frm_card_options.h).
void installPageActions(frmCardOptions&) {}

} // namespace cw
