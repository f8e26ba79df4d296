// The page rules of the main window: eleven pages, one current, the function choice of page 1 and the
// Next/Prev steps. The window forwards its clicks here and mirrors pages and controls afterwards.
#pragma once

#include "compose/update_set.h"
#include "base/control_model.h"
#include "app/controls.h"
#include "station/wizard_state.h"

#include <array>
#include <initializer_list>
#include <string>
#include <vector>

namespace cw {

// The pages of the main window, in tab order. Plain numbers still compare with them (lastPage is one).
namespace page {
enum Page : int {
    Status = 0,   // programmer and card status, import, SD update file
    Function = 1, // the card functions of the identified card
    Format = 2,   // log, hostless, initialisation and packet-log formats
    Upload = 3,   // log upload
    Stats = 4,    // statistics card format and upload
    Dataset = 5,  // dataset or bezel file
    Channels = 6, // note tree and channel lists
    Interface = 7,
    Bezel = 8,    // bezel colours, machine and option update
    Write = 9,    // update card or SD update file
    SdChoice = 10,
};
} // namespace page

constexpr int pageCount = 11;
constexpr int functionButtonCount = 8;
constexpr int rawOptionCount = 4;

// Captions of the card functions; "Format for  bezel update card" really has two spaces.
namespace fn {
inline const std::string formatLog = "Format for log data";
inline const std::string formatHostless = "Format for hostless refill";
inline const std::string formatInit = "Format for initialisation";
inline const std::string formatPacketLog = "Format for VLP packet log (KP7 logger)";
inline const std::string uploadLog = "Upload Log Data";
inline const std::string formatStats = "Format for statistics collection card";
inline const std::string uploadStats = "Upload stats collect card";
inline const std::string datasetUpdate = "Format for dataset update card";
inline const std::string bezelUpdate = "Format for  bezel update card";
inline const std::string optionUpdate = "Format for option update card";
} // namespace fn

class Wizard {
public:
    Wizard();

    WizardState state;
    ControlModel controls{ctl::declared()};

    int currentPage() const { return current_; }
    bool pageVisible(int page) const { return visible_.at(page); }
    void showPage(int page) { visible_.at(page) = true; }
    void hidePage(int page) { visible_.at(page) = false; }
    void setCurrentPage(int page) { current_ = page; }

    void SelectFunction(int index);
    void OpenPath(int page, std::initializer_list<int> pages);
    void NextPage();
    // True when the step returned to page 0 and the programmer check must run; its outcome goes to
    // ProgrammerCheckDone.
    bool PrevPage();
    void ProgrammerCheckDone(bool ok);
    // The three choices of page 10: 0 standard, 1 smart for TK480, 2 smart for TK480ST.
    void ChooseSdUpdate(int choice);

    // The page side of "Create SD update file": update mode 1 without a card, pages 5 to 10 only, page 10
    // current with Next disabled. The caller stops the card polling.
    void BeginSdUpdate();

    // Gives the function buttons the captions of an identified card (hidden when empty). On page 0 or 1:
    // lastPage 1 and Next on, and page 1 gets its first choice at once. On a function's pages (a card
    // identified again after a write, or a new card on the update pages) the path stays while the new card
    // still offers its function; otherwise the wizard returns to page 0.
    void OfferFunctions(const std::vector<std::string>& captions);
    // The caption of the checked function button, empty when none is checked.
    std::string selectedFunction() const;

    void setNext(bool enabled) { controls[ctl::next].enabled = enabled; }
    void setPrev(bool enabled) { controls[ctl::prev].enabled = enabled; }

    // The polling saw a card in slot A for the first time, or no card at all any more. A card taken out on
    // the update pages leaves the pages, the loaded file and its edits as they are; only writing waits.
    void CardInserted();
    void CardRemoved();
    // A card image was written: an update may follow on the same card.
    void CardWritten();
    // A write onto the card ended, well or not: what the station knew of the card is forgotten until the
    // polling has identified it again.
    void ForgetCard();

    // The card actions of pages 2 to 4: their buttons and progress while they run, and after.
    void FormatStarted();
    void StatsFormatStarted();
    void StatsFormatEnded(bool written);
    // rawOption: the checked display-type option of page 3 (0 VLP .. 3 raw), -1 for none.
    void LogUploadStarted(int rawOption);
    void LogUploadEnded();
    void StatsUploadStarted();
    void StatsUploadEnded();

    // A dataset or bezel file was loaded on page 5: its labels and icons, and the card can be written.
    void UpdateFileLoaded(const UpdateSet& set, bool bezel);
    // The load button while the file dialog and the load run, and after.
    void UpdateFileLoadStarted();
    void UpdateFileLoadEnded();

    // "&Update Card" / "&Save Update File" on page 9, and "Create Update &Options" on page 8: the button is
    // disabled while the card is built and written. keepDisabled: the card number could not be made,
    // so the button stays off until a card is inserted again. written: the card or file was made.
    void UpdateCardStarted();
    void UpdateCardEnded(bool written, bool keepDisabled);
    void OptionCardStarted();
    void OptionCardEnded(bool written);

    // Import of a saved log from page 0: page 3 becomes reachable without a card, without its upload.
    void ImportStarted();
    void ImportChosen();
    void ImportEnded(bool opened);

private:
    void hideFunctionPages();
    void applyFunction(const std::string& caption);
    int enterPage(int page);
    void enterWritePage();
    void returnToPageZero();
    void selectOption(int index);
    void selectFirstFunction();
    bool onUpdatePath() const;

    std::string chosen_; // the caption of the function chosen last
    std::array<bool, pageCount> visible_;
    int current_ = 0;
};

} // namespace cw
