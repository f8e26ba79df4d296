// The page rules of the main window: eleven pages, one current, the function choice of page 1 and the
// Next/Prev steps. The window forwards its clicks here and mirrors pages and controls afterwards.
#pragma once

#include "station/control_model.h"
#include "station/wizard_state.h"

#include <array>
#include <initializer_list>
#include <string>
#include <vector>

namespace cw {

constexpr int pageCount = 11;
constexpr int functionButtonCount = 8;
constexpr int rawOptionCount = 4;

// Names of the controls the rules touch.
namespace ctl {
inline const std::string next = "bttnNav0";
inline const std::string prev = "bttnNav1";
inline const std::string optionSelect = "optionSelect";
inline const std::string optionRaw = "OptionRaw";
inline const std::string optSdUpdate = "optSdUpdate";
} // namespace ctl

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
    ControlModel controls;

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

    // Gives the function buttons the captions of an identified card: hidden when empty, lastPage 1, Next on.
    void OfferFunctions(const std::vector<std::string>& captions);
    // The caption of the checked function button, empty when none is checked.
    std::string selectedFunction() const;

    void setNext(bool enabled) { controls[ctl::next].enabled = enabled; }
    void setPrev(bool enabled) { controls[ctl::prev].enabled = enabled; }

private:
    void hideFunctionPages();
    void applyFunction(const std::string& caption);
    int enterPage(int page);
    void enterWritePage();
    void returnToPageZero();
    void selectOption(int index);

    std::array<bool, pageCount> visible_;
    int current_ = 0;
};

} // namespace cw
