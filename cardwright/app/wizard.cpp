/*
 * Holds the page rules as plain state: which pages are open, which one is current, where the path
 * ends and how each control should look. On the usual path OfferFunctions names the function
 * buttons, SelectFunction opens the pages of one function and sets lastPage to its end, and
 * NextPage and PrevPage walk the open pages in number order. The SD path begins at page 10 and
 * goes on at a lower number, so both steps treat it apart. Methods named Started and Ended are
 * called around an action to lock and release its button. Changes reach the screen only when the
 * window mirrors them.
 */
#include "app/wizard.h"

#include "base/bytes.h"
#include "compose/update_card.h"

namespace cw {

namespace {

bool isUpload(const std::string& caption)
{
    return caption == fn::uploadLog || caption == fn::uploadStats;
}

bool isUpdate(const std::string& caption)
{
    return caption == fn::datasetUpdate || caption == fn::bezelUpdate || caption == fn::optionUpdate;
}

} // namespace

// All pages start open, but Next and Prev are off, so nothing can be reached until a card's
// functions are offered or another path begins.
Wizard::Wizard()
{
    visible_.fill(true);
    setNext(false);
    setPrev(false);
    controls[ctl::lblFormat].visible = false;
    controls[ctl::txtPin].visible = false;
    for (const std::string* label : {&ctl::lblCardInfo, &ctl::lblConnectKP7, &ctl::lblCardInsert, &ctl::Label1})
        controls[*label].caption = "";
}

// Closes pages 2 to 10. Status and Function are left as they are, so that the function choice
// itself stays reachable.
void Wizard::hideFunctionPages()
{
    for (int p = page::Format; p < pageCount; ++p)
        visible_[p] = false;
}

// Checks one button and clears the others; an index of -1 clears them all.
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

// Only adds pages to those already open, so a caller that wants just this path must close the
// others first, as SelectFunction does. A page number outside 0 to 10 makes at() throw.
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
    // The pages and flags of the previous choice are cleared before applyFunction, which only
    // opens pages and mostly sets what its own function needs.
    hideFunctionPages();
    state.formatPacketLog = false;
    state.formatInitialisation = false;
    controls[ctl::MachineFrame].visible = false;
    controls[ctl::cmbValType1].visible = false;
    controls[ctl::lblValType].visible = false; // the chooser's caption goes with it
    chosen_ = controls[indexed(ctl::optionSelect, index)].text();
    applyFunction(chosen_);
}

// The first choice of page 1: the upload of a card that holds records, else the first function.
void Wizard::selectFirstFunction()
{
    // The return matters: the code after the loop would cut the path to page 2, while an upload
    // ends on page 3 or 4.
    if (state.cardRecords.any()) {
        for (int i = 0; i < functionButtonCount; ++i) {
            if (isUpload(controls[indexed(ctl::optionSelect, i)].text())) {
                SelectFunction(i);
                return;
            }
        }
    }
    if (!controls[indexed(ctl::optionSelect, 0)].checked.value_or(false))
        SelectFunction(0);
    setNext(true);
    state.lastPage = page::Format;
}

// Tells whether a removed card may leave the user where they are: on pages 5 to 9 of a card
// update, and not on the SD path or in work without a card.
bool Wizard::onUpdatePath() const
{
    return current_ >= page::Dataset && current_ <= page::Write && state.updateMode != SdUpdateFile &&
           !state.workingWithoutCard && isUpdate(chosen_);
}

// Turns a caption into its path. The captions are compared as whole strings, so they must match
// those offered, double spaces included; an unknown one opens no page and leaves lastPage
// unchanged.
void Wizard::applyFunction(const std::string& caption)
{
    auto formatPage = [this](const std::string* buttonCaption) {
        OpenPath(page::Format, {page::Format});
        if (buttonCaption)
            controls[ctl::bttnFormatLog].caption = *buttonCaption;
    };
    auto statsPage = [this](bool format) {
        OpenPath(page::Stats, {page::Stats});
        controls[ctl::bttnFormatForStats].visible = format;
        controls[ctl::bttnUploadStats].visible = !format;
    };
    auto updatePages = [this](int16_t mode, const char* loadCaption) {
        OpenPath(page::Write, {page::Dataset, page::Channels, page::Interface, page::Bezel, page::Write});
        state.updateMode = mode;
        controls[ctl::bttnLoadDataset].caption = loadCaption;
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
        OpenPath(page::Upload, {page::Upload});
        // An import of a saved log hides this button, so an upload from a card has to show it
        // again.
        controls[ctl::bttnUpload].visible = true;
    } else if (caption == fn::formatStats) {
        statsPage(true);
    } else if (caption == fn::uploadStats) {
        statsPage(false);
    } else if (caption == fn::datasetUpdate) {
        updatePages(DatasetUpdateCard, "Load Dataset File");
    } else if (caption == fn::bezelUpdate) {
        updatePages(BezelUpdateCard, "Load Firmware File");
    } else if (caption == fn::optionUpdate) {
        OpenPath(page::Bezel, {page::Bezel});
        controls[ctl::MachineFrame].visible = true;
    }
}

// The PIN controls are not shown for a bezel update, and the label and bar are not shown when the
// result is a file rather than a card.
void Wizard::enterWritePage()
{
    const bool sdFile = state.updateMode == SdUpdateFile;
    const bool bezel = state.updateMode == BezelUpdateCard;
    controls[ctl::txtPin].visible = !bezel;
    controls[ctl::chkPin].visible = !bezel;
    controls[ctl::bttnUpdateCard].caption = sdFile ? "&Save Update File" : "&Update Card";
    controls[ctl::Label1].visible = !sdFile;
    controls[ctl::prg1].visible = !sdFile;
    setNext(true);
}

// Runs the entry step of the page that Next found; returns the page that becomes current.
int Wizard::enterPage(int page)
{
    switch (page) {
    case page::Write:
        enterWritePage();
        break;
    // Entering the page forwards drops the claim of a loaded file, so Next waits for a new load.
    // PrevPage does not run these entry steps, so going back to this page keeps the loaded file.
    case page::Dataset:
        state.updateSetLoaded = false;
        controls[ctl::imgDataset].visible = false;
        controls[ctl::imgFirmware].visible = false;
        controls[ctl::lblDataset].caption = "";
        controls[ctl::lblFirmware].caption = "";
        break;
    case page::Channels:
        // A bezel file has no channels or interfaces to edit, so the path jumps from page 5 to
        // page 8.
        if (state.updateMode == BezelUpdateCard)
            return page::Bezel;
        break;
    case page::Upload:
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
    controls[ctl::CCTLevelSec].visible = false;
    const int p = current_;
    // Page 10 has the highest number but comes first on the SD path, so it is handled before the
    // comparison with lastPage. A smart update goes straight to the write page and needs no loaded
    // file; a standard one goes to page 5, where Next stays off until the load turns it on.
    if (p == page::SdChoice) {
        state.lastPage = page::Write;
        visible_[page::SdChoice] = false;
        controls[ctl::bttnLoadDataset].caption = "Load Dataset File";
        controls[ctl::bttnLoadDataset].enabled = true;
        setNext(false);
        setPrev(true);
        if (state.smartUpdate) {
            current_ = page::Write;
            controls[ctl::bttnUpdateCard].enabled = true;
            controls[ctl::bttnUpdateCard].caption = "&Save Update File";
            controls[ctl::Label1].visible = false;
            controls[ctl::prg1].visible = false;
        } else {
            current_ = page::Dataset;
        }
        return;
    }
    if (p >= state.lastPage)
        return;
    // Takes the nearest open page above the current one. For a dataset update, page 1 leads to
    // page 5, as 2 to 4 are closed.
    for (int q = p + 1; q < pageCount; ++q) {
        if (visible_[q]) {
            current_ = enterPage(q);
            break;
        }
    }
    setPrev(true);
    if (current_ == state.lastPage)
        setNext(false);
    // lastPage is still 1 only when no function has been chosen yet. Choosing one here moves
    // lastPage on and turns Next back on, which the check above has just turned off.
    if (state.lastPage == page::Function && current_ == page::Function)
        selectFirstFunction();
    if (current_ == page::Dataset && !state.updateSetLoaded)
        setNext(false);
    if (current_ == page::Bezel)
        controls[ctl::OptionUpdateFrame].visible = selectedFunction() == fn::optionUpdate;
}

void Wizard::returnToPageZero()
{
    visible_[page::Status] = true;
    current_ = page::Status;
}

// Goes back to the nearest open page below. The result is true only where the step falls back to
// page 0 from page 10 or for want of an open page; an ordinary step from page 1 to page 0 gives
// false.
bool Wizard::PrevPage()
{
    controls[ctl::CCTLevelSec].visible = false;
    const int p = current_;
    if (p == page::Status)
        return false;
    bool check = false;
    // On the SD path the write page leads back to the choice, whichever kind of update was chosen,
    // and page 10 must be opened again because NextPage closed it.
    if (p == page::Write && state.updateMode == SdUpdateFile) {
        state.lastPage = page::SdChoice;
        visible_[page::SdChoice] = true;
        controls[ctl::bttnLoadDataset].caption = "Load Dataset File";
        controls[ctl::bttnLoadDataset].enabled = true;
        setNext(true);
        setPrev(true);
        current_ = page::SdChoice;
    } else if (p == page::SdChoice) {
        returnToPageZero();
        check = true;
    } else {
        for (int q = p - 1; q >= 0; --q) {
            if (visible_[q]) {
                setNext(true);
                // The counterpart of the jump in enterPage: from page 8 the next open page below
                // is 7, which a bezel update replaces with 5.
                current_ = (state.updateMode == BezelUpdateCard && q == page::Interface) ? page::Dataset : q;
                break;
            }
        }
        // No lower page was open. This happens on page 5 of the SD path, where BeginSdUpdate has
        // closed pages 0 to 4.
        if (current_ == p) {
            returnToPageZero();
            check = true;
        }
    }
    if (current_ == page::Status) {
        state.workingWithoutCard = false;
        setPrev(false);
        // The SD path closes page 1; without this the card functions could not be reached again.
        visible_[page::Function] = true;
    }
    return check;
}

// A good check changes nothing; it does not turn Next on.
void Wizard::ProgrammerCheckDone(bool ok)
{
    if (!ok)
        setNext(false);
}

// Choice 0 clears both flags, 1 sets only smartUpdate, and 2 sets smartUpdate and stFile.
void Wizard::ChooseSdUpdate(int choice)
{
    state.smartUpdate = choice != 0;
    state.stFile = choice == 2;
    if (choice == 0)
        controls[ctl::MachineFrame].visible = false;
    for (int i = 0; i < 3; ++i)
        controls[indexed(ctl::optSdUpdate, i)].checked = (i == choice);
    setNext(true);
}

void Wizard::BeginSdUpdate()
{
    state.updateMode = SdUpdateFile;
    state.workingWithoutCard = true;
    state.updateSetLoaded = false;
    for (int p = 0; p < pageCount; ++p)
        visible_[p] = p >= page::Dataset;
    state.lastPage = page::SdChoice;
    controls[ctl::imgDataset].visible = false;
    controls[ctl::imgFirmware].visible = false;
    controls[ctl::lblDataset].caption = "";
    controls[ctl::lblFirmware].caption = "";
    controls[ctl::bttnLoadDataset].caption = "Load Dataset File";
    controls[ctl::bttnLoadDataset].enabled = true;
    current_ = page::SdChoice;
    setNext(false);
    setPrev(true);
}

// Captions beyond the eighth are ignored, and buttons without a caption become empty and hidden.
// chosen_ is looked up among the new captions because the same function may sit on another button
// for this card.
void Wizard::OfferFunctions(const std::vector<std::string>& captions)
{
    int chosenIndex = -1;
    for (int i = 0; i < functionButtonCount; ++i) {
        Control& button = controls[indexed(ctl::optionSelect, i)];
        button.caption = i < static_cast<int>(captions.size()) ? captions[i] : std::string();
        button.visible = !button.text().empty();
        if (!chosen_.empty() && button.text() == chosen_)
            chosenIndex = i;
    }
    const bool onFunctionPages =
        current_ >= page::Format && current_ <= page::Write && !state.workingWithoutCard;
    if (onFunctionPages && chosenIndex >= 0) {
        // The same function goes on with the card now in the slot; its button moves with its caption.
        selectOption(chosenIndex);
        return;
    }
    // A button checked for the last card would name a function of this one.
    selectOption(-1);
    // Cleared so that the next card is not matched against a function that is no longer selected.
    chosen_.clear();
    if (onFunctionPages) {
        returnToPageZero();
        setPrev(false);
    }
    state.lastPage = page::Function;
    setNext(true);
    // The user is already on page 1, so NextPage will not run there to make the first choice.
    if (current_ == page::Function)
        selectFirstFunction();
}

void Wizard::CardInserted()
{
    controls[ctl::bttnLoadDataset].enabled = true;
    // With a file already loaded the work goes on where it stopped. Next comes on only before the
    // last page, as there is nowhere to go from it.
    if (state.updateSetLoaded) {
        controls[ctl::bttnUpdateCard].enabled = true;
        if (current_ < state.lastPage)
            setNext(true);
    }
}

void Wizard::CardRemoved()
{
    controls[ctl::lblCardInfo].caption = "";
    controls[ctl::lblCardInsert].caption = "Insert a memory card into KP7..";
    controls[ctl::lblCardInsert].colour = TextColour::Red;
    controls[ctl::bttnLoadDataset].enabled = false;
    controls[ctl::bttnUpdateCard].enabled = false;
    state.cardIdentified = false;
    state.cardRecords = {};
    // The card's data and the write button are already reset here; only the move to page 0 is
    // skipped.
    if (onUpdatePath())
        return;
    setPrev(false);
    setNext(false);
    setCurrentPage(page::Status);
}

void Wizard::CardWritten()
{
    controls[ctl::bttnUpdateCard].enabled = true;
}

// The buttons are hidden but keep their captions and checks, and chosen_ stays too, so
// OfferFunctions can carry on the same path once the card is identified again.
void Wizard::ForgetCard()
{
    state.cardIdentified = false;
    state.cardRecords = {};
    controls[ctl::lblCardInfo].caption = "";
    for (int i = 0; i < functionButtonCount; ++i)
        controls[indexed(ctl::optionSelect, i)].visible = false;
}

// A page's bar and label stay hidden until an action first uses them.
void Wizard::FormatStarted()
{
    controls[ctl::prgFormat].visible = true;
    controls[ctl::lblFormat].visible = true;
}

void Wizard::StatsFormatStarted()
{
    controls[ctl::bttnFormatForStats].enabled = false;
    controls[ctl::prg4].visible = true;
    controls[ctl::lblStats].visible = true;
}

void Wizard::StatsFormatEnded(bool written)
{
    controls[ctl::bttnFormatForStats].enabled = true;
    if (written)
        CardWritten();
}

// "VLP data" 1, "CCT data" 2, "MDB data" 3, anything else 4.
void Wizard::LogUploadStarted(int rawOption)
{
    controls[ctl::bttnUpload].enabled = false;
    // Options 0 to 2 give 1 to 3; option 3 and -1 (none checked) both give 4.
    state.DisplayType = static_cast<int16_t>(rawOption >= 0 && rawOption < 3 ? rawOption + 1 : 4);
}

void Wizard::LogUploadEnded()
{
    controls[ctl::bttnUpload].enabled = true;
}

void Wizard::StatsUploadStarted()
{
    controls[ctl::bttnUploadStats].enabled = false;
}

void Wizard::StatsUploadEnded()
{
    controls[ctl::bttnUploadStats].enabled = true;
}

void Wizard::UpdateFileLoaded(const UpdateSet& set, bool bezel)
{
    // A bezel file has no dataset part, so its icon is hidden and its label emptied, which also
    // clears what an earlier dataset load left there.
    controls[ctl::imgDataset].visible = !bezel;
    controls[ctl::imgFirmware].visible = true;
    controls[ctl::lblDataset].caption = bezel ? std::string() : "Dataset: " + AnsiToUtf8(set.datasetName);
    controls[ctl::lblFirmware].caption = "Firmware: " + AnsiToUtf8(set.imageName);
    // The SD path says which machine the file is for and which file the save writes.
    if (state.updateMode == SdUpdateFile && !bezel)
        controls[ctl::lblDataset].caption = controls[ctl::lblDataset].text() + " (for the " + (set.stFile ? "TK480ST" : "TK480") +
                                             "; saves " + (set.stFile ? kUpdateFileNameSt : kUpdateFileName) + ")";
    state.stFile = set.stFile;
    controls[ctl::bttnUpdateCard].enabled = true;
    state.updateSetLoaded = true;
    setNext(true);
}

// The loaded set's model (stFile with it) changes only when a new file has loaded: a cancelled or refused
// load leaves the earlier one whole.
void Wizard::UpdateFileLoadStarted()
{
    controls[ctl::bttnLoadDataset].enabled = false;
}

void Wizard::UpdateFileLoadEnded()
{
    controls[ctl::bttnLoadDataset].enabled = true;
}

void Wizard::UpdateCardStarted()
{
    controls[ctl::bttnUpdateCard].enabled = false;
}

void Wizard::UpdateCardEnded(bool written, bool keepDisabled)
{
    controls[ctl::bttnUpdateCard].enabled = !keepDisabled;
    // A failed card write keeps the flag as it was; the SD path clears it after success and
    // failure alike.
    if (written || state.updateMode == SdUpdateFile)
        state.workingWithoutCard = false;
}

void Wizard::OptionCardStarted()
{
    controls[ctl::bttnUpdateCard].enabled = false;
    controls[ctl::prg3].visible = true;
    controls[ctl::lblOptionUpdate].visible = true;
}

// After a success the update button stays off here; CardWritten, or CardInserted with a loaded
// file, turns it on.
void Wizard::OptionCardEnded(bool written)
{
    if (!written)
        controls[ctl::bttnUpdateCard].enabled = true;
}

void Wizard::ImportStarted()
{
    // While this flag is set, OfferFunctions does not treat pages 2 to 9 as a card function in
    // progress.
    state.workingWithoutCard = true;
}

void Wizard::ImportChosen()
{
    controls[ctl::bttnOpenExisting].enabled = false;
}

void Wizard::ImportEnded(bool opened)
{
    // The button comes back whether or not the log opened; the path changes only if it did.
    controls[ctl::bttnOpenExisting].enabled = true;
    if (!opened)
        return;
    state.lastPage = page::Upload;
    setNext(true);
    showPage(page::Upload);
    // There is no card to read from, so page 3 is offered without its upload button.
    controls[ctl::bttnUpload].visible = false;
}

} // namespace cw
