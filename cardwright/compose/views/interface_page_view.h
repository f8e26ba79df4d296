// Page 7 on the main window: the interface list lv1, "No Change", the option controls and the ccTalk
// payout lists, mirrored from the station's InterfacePage; the page's clicks and edits go to that model.
#pragma once

#include <string>
#include <vector>

class QWidget;

namespace cw {

class PageHost;

// Creates page 7's option controls in the page's options frame, with their objectNames.
void buildInterfaceOptions(QWidget* frame);

// The interface codes of a newly loaded dataset file, in file order (UpdateSet::interfaceCodes): fills
// the list, checks the first row and sets the options up.
void showInterfaces(PageHost& window, const std::vector<std::string>& codes);

// Sets the interface page and the payout device table to their start values (with the ccTalk key
// settings) and hooks page 7's controls.
void installInterfaceActions(PageHost& window);

// Shows the model on the page; every change of the model outside the page's own handlers ends with it.
void mirrorInterfacePage(PageHost& window);

// After an edit of the note tree: the payout lists, when shown, are drawn again from the dataset.
void datasetEdited(PageHost& window);

// "Set CC1 Options" for one payout table entry (0 the validator, k the payout device of channel k);
// applying redraws the payout lists.
void openPayoutDialog(PageHost& window, int entry);

} // namespace cw
