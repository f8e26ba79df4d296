// The card actions of pages 0, 2, 3 and 4: formatting cards, uploading log and statistics records and
// importing a saved log. Each installer hooks its buttons into the main window.
#pragma once

#include "cards/card_formats.h"

namespace cw {

class frmCardOptions;

// bttnFormatLog (page 2) and bttnFormatForStats (page 4).
void installFormatActions(frmCardOptions& window);
// bttnUpload (page 3), bttnUploadStats (page 4), bttnOpenExisting and bttnValidatorHistory (page 0).
void installUploadActions(frmCardOptions& window);

// Whether a card action is running; the window then refuses another one, with the reason told.
bool refuseWhileBusy(frmCardOptions& window);

// Whether the KP7 holds anything but one identified card in slot A; the window then refuses the card
// action, with the status text as the reason, so an image never goes to a card nobody looked at.
bool refuseWithoutCard(frmCardOptions& window);

// "Pin Check" and the PIN box of page 9, which the statistics and update cards read.
PinCheck pinCheck(frmCardOptions& window);

} // namespace cw
