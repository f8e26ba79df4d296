/*
 * Decides which page is current, which pages can be reached and how the controls look, working on
 * state, visible_, current_ and the control model alone. A function choice hides pages 2 to 10 and
 * opens its own path, which NextPage() and PrevPage() then walk, with state.lastPage as the end.
 * An SD update file starts on page 10 and continues on 5 or 9, so both steps treat page 10 apart.
 * The steps read lastPage, visible_ and updateMode together, so a new path has to set them to
 * match.
 */
#include "station/wizard.h"

namespace cw {

namespace {

const std::string optionUpdateFrame = "OptionUpdateFrame";

} // namespace

Wizard::Wizard()
{
    // Visible pages alone open nothing: lastPage starts at 0, and NextPage() returns at once until
    // a path raises it.
    visible_.fill(true);
    setNext(false);
    setPrev(false);
    controls["lblFormat"].visible = false;
    controls["txtPin"].visible = false;
    for (const char* label : {"lblCardInfo", "lblConnectKP7", "lblCardInsert", "Label1"})
        controls[label].caption = "";
}

void Wizard::hideFunctionPages()
{
    for (int page = 2; page < pageCount; ++page)
        visible_[page] = false;
}

void Wizard::selectOption(int index)
{
    for (int i = 0; i < functionButtonCount; ++i)
        controls[indexed(ctl::optionSelect, i)].checked = (i == index);
}

std::string Wizard::selectedFunction() const
{
    for (int i = 0; i < functionButtonCount; ++i) {
        const Control& c = controls.at(indexed(ctl::optionSelect, i));
        if (c.checked.value_or(false))
            return c.text();
    }
    return {};
}

// Only adds pages, so a caller that changes path hides the old ones first, as SelectFunction()
// does. A page outside 0 to 10 makes at() throw.
void Wizard::OpenPath(int page, std::initializer_list<int> pages)
{
    state.lastPage = static_cast<int16_t>(page);
    for (int p : pages)
        visible_.at(p) = true;
    setNext(true);
}

void Wizard::SelectFunction(int index)
{
    selectOption(index);
    hideFunctionPages();
    // applyFunction() sets these two flags but does not clear them; without the reset a packet log
    // choice would still hold after a switch to another format.
    state.formatPacketLog = false;
    state.formatInitialisation = false;
    controls["MachineFrame"].visible = false;
    controls["cmbValType1"].visible = false;
    controls["lblValType"].visible = false; // the chooser's caption goes with it
    applyFunction(controls[indexed(ctl::optionSelect, index)].text());
}

// Choices are told apart by exact caption, so the texts given to OfferFunctions() have to match
// those in fn. For other text no page opens and lastPage stays as it was.
void Wizard::applyFunction(const std::string& caption)
{
    auto formatPage = [this](const std::string* buttonCaption) {
        OpenPath(2, {2});
        if (buttonCaption)
            controls["bttnFormatLog"].caption = *buttonCaption;
    };
    auto statsPage = [this](bool format) {
        OpenPath(4, {4});
        controls["bttnFormatForStats"].visible = format;
        controls["bttnUploadStats"].visible = !format;
    };
    auto updatePages = [this](int16_t mode, const char* loadCaption) {
        OpenPath(9, {5, 6, 7, 8, 9});
        state.updateMode = mode;
        controls["bttnLoadDataset"].caption = loadCaption;
    };

    if (caption == fn::formatLog) {
        formatPage(&fn::formatLog);
        state.formatLogData = true;
    } else if (caption == fn::formatHostless) {
        formatPage(&fn::formatHostless);
        state.formatLogData = false;
    } else if (caption == fn::formatInit) {
        formatPage(&fn::formatInit);
        state.formatLogData = false;
        state.formatInitialisation = true;
    } else if (caption == fn::formatPacketLog) {
        // The button keeps whatever caption the previous choice gave it.
        formatPage(nullptr);
        state.formatPacketLog = true;
        state.formatLogData = true;
    } else if (caption == fn::uploadLog) {
        OpenPath(3, {3});
        controls["bttnUpload"].visible = true;
    } else if (caption == fn::formatStats) {
        statsPage(true);
    } else if (caption == fn::uploadStats) {
        statsPage(false);
    } else if (caption == fn::datasetUpdate) {
        updatePages(DatasetUpdateCard, "Load Dataset File");
    } else if (caption == fn::bezelUpdate) {
        updatePages(BezelUpdateCard, "Load Firmware File");
    } else if (caption == fn::optionUpdate) {
        OpenPath(8, {8});
        controls["MachineFrame"].visible = true;
    }
}

void Wizard::enterWritePage()
{
    const bool sdFile = state.updateMode == SdUpdateFile;
    const bool bezel = state.updateMode == BezelUpdateCard;
    controls["txtPin"].visible = !bezel;
    controls["chkPin"].visible = !bezel;
    controls["bttnUpdateCard"].caption = sdFile ? "&Save Update File" : "&Update Card";
    controls["Label1"].visible = !sdFile;
    controls["prg1"].visible = !sdFile;
    // When page 9 is also lastPage, NextPage() turns Next off again after this.
    setNext(true);
}

// Runs the entry step of the page that Next found; returns the page that becomes current.
int Wizard::enterPage(int page)
{
    switch (page) {
    case 9:
        enterWritePage();
        break;
    case 5:
        // Entering page 5 from below drops the loaded state, and NextPage() then holds Next off.
        // PrevPage() does not run this step, so going back to page 5 keeps the state.
        state.updateSetLoaded = false;
        controls["imgDataset"].visible = false;
        controls["imgFirmware"].visible = false;
        controls["lblDataset"].caption = "";
        controls["lblFirmware"].caption = "";
        break;
    case 6:
        // A bezel update goes from page 5 straight to 8; PrevPage() makes the matching jump from 8
        // to 5.
        if (state.updateMode == BezelUpdateCard)
            return 8;
        break;
    case 3:
        for (int i = 0; i < rawOptionCount; ++i)
            controls[indexed(ctl::optionRaw, i)].visible = state.VlpCct_log_card;
        break;
    default:
        break;
    }
    return page;
}

void Wizard::NextPage()
{
    controls["CCTLevelSec"].visible = false;
    const int p = current_;
    // Page 10 leads to a lower page, which the upward search below cannot find. The smart choice
    // goes directly to page 9 without enterPage(), so that page's controls are set here.
    if (p == 10) {
        state.lastPage = 9;
        visible_[10] = false;
        controls["bttnLoadDataset"].caption = "Load Dataset File";
        controls["bttnLoadDataset"].enabled = true;
        setNext(false);
        setPrev(true);
        if (state.smartUpdate) {
            current_ = 9;
            controls["bttnUpdateCard"].enabled = true;
            controls["bttnUpdateCard"].caption = "&Save Update File";
            controls["Label1"].visible = false;
            controls["prg1"].visible = false;
        } else {
            current_ = 5;
        }
        return;
    }
    if (p >= state.lastPage)
        return;
    for (int q = p + 1; q < pageCount; ++q) {
        if (visible_[q]) {
            current_ = enterPage(q);
            break;
        }
    }
    setPrev(true);
    if (current_ == state.lastPage)
        setNext(false);
    // OfferFunctions() leaves lastPage at 1. The first arrival on page 1 picks button 0 unless it
    // is checked, and raising lastPage keeps a later visit from undoing the user's choice.
    if (state.lastPage == 1 && current_ == 1) {
        if (!controls[indexed(ctl::optionSelect, 0)].checked.value_or(false))
            SelectFunction(0);
        setNext(true);
        state.lastPage = 2;
    }
    if (current_ == 5 && !state.updateSetLoaded)
        setNext(false);
    if (current_ == 8)
        controls[optionUpdateFrame].visible = selectedFunction() == fn::optionUpdate;
}

void Wizard::returnToPageZero()
{
    // BeginSdUpdate() hides page 0, so it has to be shown again.
    visible_[0] = true;
    current_ = 0;
}

// Returns true from page 10, or when no lower page is visible, as on page 5 of an SD update with
// pages 0 to 4 hidden. A plain step from page 1 to page 0 returns false.
bool Wizard::PrevPage()
{
    controls["CCTLevelSec"].visible = false;
    const int p = current_;
    if (p == 0)
        return false;
    bool check = false;
    if (p == 9 && state.updateMode == SdUpdateFile) {
        state.lastPage = 10;
        visible_[10] = true;
        controls["bttnLoadDataset"].caption = "Load Dataset File";
        controls["bttnLoadDataset"].enabled = true;
        setNext(true);
        setPrev(true);
        current_ = 10;
    } else if (p == 10) {
        returnToPageZero();
        check = true;
    } else {
        for (int q = p - 1; q >= 0; --q) {
            if (visible_[q]) {
                setNext(true);
                current_ = (state.updateMode == BezelUpdateCard && q == 7) ? 5 : q;
                break;
            }
        }
        if (current_ == p) {
            returnToPageZero();
            check = true;
        }
    }
    if (current_ == 0) {
        state.workingWithoutCard = false;
        setPrev(false);
        visible_[1] = true;
    }
    return check;
}

void Wizard::ProgrammerCheckDone(bool ok)
{
    if (!ok)
        setNext(false);
}

void Wizard::ChooseSdUpdate(int choice)
{
    // Choice 2 sets both flags, choice 1 only smartUpdate, choice 0 neither.
    state.smartUpdate = choice != 0;
    state.stFile = choice == 2;
    if (choice == 0)
        controls["MachineFrame"].visible = false;
    for (int i = 0; i < 3; ++i)
        controls[indexed(ctl::optSdUpdate, i)].checked = (i == choice);
    setNext(true);
}

void Wizard::BeginSdUpdate()
{
    state.updateMode = SdUpdateFile;
    state.workingWithoutCard = true;
    state.updateSetLoaded = false;
    for (int page = 0; page < pageCount; ++page)
        visible_[page] = page >= 5;
    state.lastPage = 10;
    current_ = 10;
    // Next stays off until ChooseSdUpdate() turns it on.
    setNext(false);
    setPrev(true);
}

void Wizard::OfferFunctions(const std::vector<std::string>& captions)
{
    // Three captions show buttons 0 to 2 and hide 3 to 7; captions past the eighth are ignored.
    for (int i = 0; i < functionButtonCount; ++i) {
        Control& button = controls[indexed(ctl::optionSelect, i)];
        button.caption = i < static_cast<int>(captions.size()) ? captions[i] : std::string();
        button.visible = !button.text().empty();
    }
    state.lastPage = 1;
    setNext(true);
}

} // namespace cw
