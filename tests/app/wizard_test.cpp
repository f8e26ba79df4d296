/*
 * Drives the wizard object directly, with no window, and checks which page it shows, which
 * controls are on and what its state holds after each step. Most tests follow one order: functions
 * are offered for an identified card, Next moves to page 1, a function is selected, and only then
 * are its pages walked. Selecting a function fixes the last page and the set of visible pages, and
 * later Next and Prev steps move within that set. The walking helpers return the pages they
 * passed, so a whole path compares as one list. Loaded files are imitated by writing the public
 * state and enabling Next by hand.
 */
#include "station/card_identity.h"
#include "app/wizard.h"

#include <gtest/gtest.h>

#include <vector>

namespace cw {
namespace {

// Compares captions only and ignores whether a button is visible. The first match wins, and -1
// means that no button carries the caption.
int indexOf(const Wizard& w, const std::string& caption)
{
    for (int i = 0; i < functionButtonCount; ++i)
        if (w.controls.at(indexed(ctl::optionSelect, i)).text() == caption)
            return i;
    return -1;
}

bool nextEnabled(const Wizard& w) { return w.controls.at(ctl::next).enabled; }
bool prevEnabled(const Wizard& w) { return w.controls.at(ctl::prev).enabled; }

// A wizard whose card was identified with the given list, moved on to page 1 and given the function.
Wizard chooseFunction(FunctionList list, const std::string& caption)
{
    Wizard w;
    w.OfferFunctions(functionCaptions(list));
    // This step already selects a function by itself, so the selection below replaces an earlier
    // choice rather than making the first one.
    w.NextPage();
    const int index = indexOf(w, caption);
    EXPECT_GE(index, 0) << caption;
    w.SelectFunction(index);
    return w;
}

// Next until it stops moving; a file is loaded whenever page 5 waits for one.
std::vector<int> walkForward(Wizard& w)
{
    // The starting page goes in first, so a walk begun on page 1 that moves once gives {1, 2}.
    std::vector<int> pages = {w.currentPage()};
    // The longest path from page 1 takes five steps (5, 6, 7, 8, 9). The limit of 12 only matters
    // if Next never goes off, and turns an endless loop into a failed comparison.
    for (int guard = 0; guard < 12 && nextEnabled(w); ++guard) {
        w.NextPage();
        // A step that leaves the page unchanged ends the walk before the page is entered in the
        // list twice.
        if (w.currentPage() == pages.back())
            break;
        pages.push_back(w.currentPage());
        // Arriving on page 5 by Next clears the loaded mark and turns Next off, so both are set
        // after the step. Set before it, they would be lost and the walk would stop at 5.
        if (w.currentPage() == 5) {
            w.state.updateSetLoaded = true;
            w.setNext(true);
        }
    }
    return pages;
}

// Steps back until page 0 without asking whether Prev is enabled, so a wrongly disabled button
// does not shorten the list. The longest expected result has seven entries, and the limit of 12
// stops a path that never reaches page 0.
std::vector<int> walkBack(Wizard& w)
{
    std::vector<int> pages = {w.currentPage()};
    while (w.currentPage() != 0 && pages.size() < 12) {
        w.PrevPage();
        pages.push_back(w.currentPage());
    }
    return pages;
}

// One function and the path expected for it. Here lastPage is the value right after the selection,
// forward starts with page 1 where the choice is made, and back starts with the last page and ends
// with 0.
struct PathCase {
    FunctionList list;
    std::string function;
    std::vector<int> forward;
    int lastPage;
    std::vector<int> back;
};

TEST(Wizard, EveryFunctionPathForwardAndBack)
{
    // Each function is paired with a list that offers it: the log upload comes from the Log list,
    // the statistics upload from the Statistics list. The paths differ in what they skip: a bezel
    // update goes from 5 straight to 8, and an option update ends on 8, which for the other two
    // updates leads on to 9.
    const PathCase cases[] = {
        {FunctionList::Standard, fn::formatLog, {1, 2}, 2, {2, 1, 0}},
        {FunctionList::Standard, fn::formatHostless, {1, 2}, 2, {2, 1, 0}},
        {FunctionList::Standard, fn::formatInit, {1, 2}, 2, {2, 1, 0}},
        {FunctionList::Standard, fn::formatPacketLog, {1, 2}, 2, {2, 1, 0}},
        {FunctionList::Log, fn::uploadLog, {1, 3}, 3, {3, 1, 0}},
        {FunctionList::Standard, fn::formatStats, {1, 4}, 4, {4, 1, 0}},
        {FunctionList::Statistics, fn::uploadStats, {1, 4}, 4, {4, 1, 0}},
        {FunctionList::Standard, fn::datasetUpdate, {1, 5, 6, 7, 8, 9}, 9, {9, 8, 7, 6, 5, 1, 0}},
        {FunctionList::Standard, fn::bezelUpdate, {1, 5, 8, 9}, 9, {9, 8, 5, 1, 0}},
        {FunctionList::Standard, fn::optionUpdate, {1, 8}, 8, {8, 1, 0}},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.function);
        Wizard w = chooseFunction(c.list, c.function);
        // Checked before any walking, because the selection alone must fix the end of the path.
        EXPECT_EQ(w.state.lastPage, c.lastPage);
        EXPECT_EQ(walkForward(w), c.forward);
        EXPECT_FALSE(nextEnabled(w)) << "Next stays off on the last page";
        // Continues from where the forward walk stopped, so these two calls cannot be swapped. The
        // two checks after it then describe page 0.
        EXPECT_EQ(walkBack(w), c.back);
        EXPECT_FALSE(prevEnabled(w));
        EXPECT_TRUE(nextEnabled(w)) << "page 1 can be reached again";
    }
}

TEST(Wizard, FirstNextAfterIdentificationSelectsTheFirstFunction)
{
    Wizard w;
    EXPECT_FALSE(nextEnabled(w));
    EXPECT_FALSE(prevEnabled(w));
    w.OfferFunctions(functionCaptions(FunctionList::Log));
    // Offering functions opens the way to page 1 and no further. The last page grows to 2 below,
    // when Next arrives on page 1 and selects the first function.
    EXPECT_EQ(w.state.lastPage, 1);
    EXPECT_TRUE(nextEnabled(w));
    w.NextPage();
    EXPECT_EQ(w.currentPage(), 1);
    EXPECT_EQ(w.state.lastPage, 2);
    EXPECT_TRUE(nextEnabled(w));
    EXPECT_TRUE(prevEnabled(w));
    EXPECT_EQ(w.selectedFunction(), fn::formatLog);
    EXPECT_TRUE(w.state.formatLogData);
    EXPECT_EQ(w.controls.at("bttnFormatLog").text(), fn::formatLog);
}

// The choice on page 10 decides the way forward: 0 passes through the dataset pages, while 1 and 2
// jump from 10 to 9. The way back is the same for all three, 9, 10, 0, so pages 5 to 8 are not
// visited again even after choice 0.
TEST(Wizard, SdUpdateFilePaths)
{
    struct SdCase {
        int choice;
        std::vector<int> forward;
        std::vector<int> back;
    };
    const SdCase cases[] = {
        {0, {10, 5, 6, 7, 8, 9}, {9, 10, 0}},
        {1, {10, 9}, {9, 10, 0}},
        {2, {10, 9}, {9, 10, 0}},
    };
    for (const SdCase& c : cases) {
        SCOPED_TRACE(c.choice);
        Wizard w;
        w.BeginSdUpdate();
        EXPECT_FALSE(nextEnabled(w));
        EXPECT_TRUE(prevEnabled(w));
        w.ChooseSdUpdate(c.choice);
        // Choice 0 leaves both marks off, 1 sets smartUpdate alone, and 2 sets smartUpdate and
        // stFile.
        EXPECT_EQ(w.state.smartUpdate, c.choice != 0);
        EXPECT_EQ(w.state.stFile, c.choice == 2);
        EXPECT_EQ(walkForward(w), c.forward);
        EXPECT_EQ(w.state.lastPage, 9);
        EXPECT_EQ(w.controls.at("bttnUpdateCard").text(), "&Save Update File");
        EXPECT_FALSE(w.controls.at("Label1").visible);
        EXPECT_FALSE(w.controls.at("prg1").visible);
        EXPECT_EQ(walkBack(w), c.back);
        // Reaching page 0 ends the mode without a card and makes page 1 visible again, so the card
        // path can be used afterwards.
        EXPECT_FALSE(w.state.workingWithoutCard);
        EXPECT_TRUE(w.pageVisible(1));
    }
}

// PrevPage returns true when it finds no visible page below the current one and falls back to page
// 0, and false when it makes an ordinary step or none. The caller then reports the result of its
// check through ProgrammerCheckDone.
TEST(Wizard, PrevFromPageTenAndFromALonePageRunsTheProgrammerCheck)
{
    Wizard w;
    w.BeginSdUpdate();
    w.ChooseSdUpdate(0);
    w.NextPage();
    ASSERT_EQ(w.currentPage(), 5);
    EXPECT_TRUE(w.PrevPage()) << "no visible page below page 5 of the SD flow";
    EXPECT_EQ(w.currentPage(), 0);
    EXPECT_TRUE(w.pageVisible(1));
    // Next is forced on first, so that finding it off afterwards can only be the work of the
    // failed check.
    w.setNext(true);
    w.ProgrammerCheckDone(false);
    EXPECT_FALSE(nextEnabled(w));

    Wizard card = chooseFunction(FunctionList::Standard, fn::formatLog);
    EXPECT_FALSE(card.PrevPage()) << "page 0 is visible below page 1";
    EXPECT_FALSE(card.PrevPage()) << "Prev on page 0 does nothing";
}

// On the SD path Prev leads from page 9 to page 10. On a card path page 10 is not visible, so the
// same button goes to 8, and the last page stays 9 so that the write page can be reached again.
TEST(Wizard, PrevOnTheWritePageOfACardPathStepsBackToPageEight)
{
    for (const std::string& function : {fn::datasetUpdate, fn::bezelUpdate}) {
        Wizard w = chooseFunction(FunctionList::Standard, function);
        walkForward(w);
        ASSERT_EQ(w.currentPage(), 9);
        EXPECT_FALSE(w.PrevPage());
        EXPECT_EQ(w.currentPage(), 8);
        EXPECT_FALSE(w.pageVisible(10));
        EXPECT_EQ(w.state.lastPage, 9);
    }
}

TEST(Wizard, EnteringPageFiveByNextForgetsTheLoadedFile)
{
    Wizard w = chooseFunction(FunctionList::Standard, fn::datasetUpdate);
    w.NextPage();
    ASSERT_EQ(w.currentPage(), 5);
    EXPECT_FALSE(nextEnabled(w));
    w.state.updateSetLoaded = true;
    w.setNext(true);
    w.NextPage();
    w.PrevPage();
    EXPECT_EQ(w.currentPage(), 5);
    EXPECT_TRUE(w.state.updateSetLoaded) << "coming back by Prev keeps the file";
    EXPECT_TRUE(nextEnabled(w));
    // From page 5 this goes back to page 1, so the next step enters page 5 by Next again. That
    // direction is the one that drops the file, its picture and its label.
    w.PrevPage();
    w.NextPage();
    EXPECT_EQ(w.currentPage(), 5);
    EXPECT_FALSE(w.state.updateSetLoaded);
    EXPECT_FALSE(nextEnabled(w));
    EXPECT_FALSE(w.controls.at("imgDataset").visible);
    EXPECT_EQ(w.controls.at("lblDataset").text(), "");
}

TEST(Wizard, PageEightShowsTheOptionUpdateFrameOnlyOnTheOptionPath)
{
    const std::pair<std::string, bool> cases[] = {
        {fn::optionUpdate, true}, {fn::datasetUpdate, false}, {fn::bezelUpdate, false}};
    for (const auto& [function, shown] : cases) {
        SCOPED_TRACE(function);
        Wizard w = chooseFunction(FunctionList::Standard, function);
        walkForward(w);
        while (w.currentPage() != 8)
            w.PrevPage();
        // One step back and one forward make sure that page 8 was entered by Next in every case.
        // The option path goes 8, 1, 8, the dataset path 8, 7, 8 and the bezel path 8, 5, 8.
        w.PrevPage();
        w.NextPage();
        ASSERT_EQ(w.currentPage(), 8);
        EXPECT_EQ(w.controls.at("OptionUpdateFrame").visible, shown);
        EXPECT_EQ(w.controls.at("MachineFrame").visible, shown);
    }
}

TEST(Wizard, PacketLogAfterHostlessKeepsTheCaptionButFormatsAPacketLog)
{
    Wizard w = chooseFunction(FunctionList::Standard, fn::formatHostless);
    EXPECT_FALSE(w.state.formatLogData);
    w.SelectFunction(indexOf(w, fn::formatPacketLog));
    // Choosing the packet log sets the state marks but not the button's caption, so the caption of
    // the function chosen before it remains. Choosing formatInit below does replace the caption
    // and clears the packet log mark.
    EXPECT_EQ(w.controls.at("bttnFormatLog").text(), fn::formatHostless);
    EXPECT_TRUE(w.state.formatPacketLog);
    EXPECT_TRUE(w.state.formatLogData);
    w.SelectFunction(indexOf(w, fn::formatInit));
    EXPECT_FALSE(w.state.formatPacketLog);
    EXPECT_TRUE(w.state.formatInitialisation);
    EXPECT_EQ(w.controls.at("bttnFormatLog").text(), fn::formatInit);
}

TEST(Wizard, AnEmptyCaptionHidesTheFunctionPagesAndEnablesNothing)
{
    Wizard w;
    // Two captions fill buttons 0 and 1. Button 2 gets none and is hidden, which makes it the
    // empty choice selected further down.
    w.OfferFunctions({fn::formatLog, fn::datasetUpdate});
    EXPECT_FALSE(w.controls.at(indexed(ctl::optionSelect, 2)).visible);
    w.NextPage();
    w.SelectFunction(1);
    // Next is turned off beforehand, because selecting function 1 may have left it on. If the
    // empty choice enabled it, the check at the end would show that.
    w.setNext(false);
    w.SelectFunction(2);
    for (int page = 2; page < pageCount; ++page)
        EXPECT_FALSE(w.pageVisible(page)) << page;
    EXPECT_FALSE(nextEnabled(w));
    EXPECT_EQ(w.state.lastPage, 9) << "the previous path's last page is left as it was";
}

TEST(Wizard, FunctionsSetTheirPageControls)
{
    Wizard stats = chooseFunction(FunctionList::Standard, fn::formatStats);
    EXPECT_TRUE(stats.controls.at("bttnFormatForStats").visible);
    EXPECT_FALSE(stats.controls.at("bttnUploadStats").visible);
    EXPECT_FALSE(stats.controls.at("cmbValType1").visible);
    // Selects a second function on the same wizard, so the update mode and the button caption must
    // come from the new selection and not from a fresh object.
    stats.SelectFunction(indexOf(stats, fn::bezelUpdate));
    EXPECT_EQ(stats.state.updateMode, BezelUpdateCard);
    EXPECT_EQ(stats.controls.at("bttnLoadDataset").text(), "Load Firmware File");

    Wizard upload = chooseFunction(FunctionList::Statistics, fn::uploadStats);
    EXPECT_FALSE(upload.controls.at("bttnFormatForStats").visible);
    EXPECT_TRUE(upload.controls.at("bttnUploadStats").visible);
}

TEST(Wizard, UploadPageShowsTheDataKindsForPacketLogCardsOnly)
{
    for (bool packetLog : {false, true}) {
        Wizard w;
        // The flag is in place before functions are offered and pages entered, so it counts
        // whichever of these steps reads it.
        w.state.VlpCct_log_card = packetLog;
        w.OfferFunctions(functionCaptions(FunctionList::Log));
        w.NextPage();
        w.SelectFunction(indexOf(w, fn::uploadLog));
        w.NextPage();
        ASSERT_EQ(w.currentPage(), 3);
        for (int i = 0; i < rawOptionCount; ++i)
            EXPECT_EQ(w.controls.at(indexed(ctl::optionRaw, i)).visible, packetLog);
    }
}

// The PIN controls belong to the dataset update and are hidden for a bezel update. Both write to a
// card, so they share the button caption, unlike the SD path, whose button saves a file.
TEST(Wizard, WritePageByUpdateMode)
{
    Wizard dataset = chooseFunction(FunctionList::Standard, fn::datasetUpdate);
    walkForward(dataset);
    EXPECT_EQ(dataset.controls.at("bttnUpdateCard").text(), "&Update Card");
    EXPECT_TRUE(dataset.controls.at("txtPin").visible);
    EXPECT_TRUE(dataset.controls.at("prg1").visible);

    Wizard bezel = chooseFunction(FunctionList::Standard, fn::bezelUpdate);
    walkForward(bezel);
    EXPECT_EQ(bezel.controls.at("bttnUpdateCard").text(), "&Update Card");
    EXPECT_FALSE(bezel.controls.at("txtPin").visible);
    EXPECT_FALSE(bezel.controls.at("chkPin").visible);
    EXPECT_TRUE(bezel.controls.at("Label1").visible);
}

TEST(Wizard, StandardChoiceOnPageTenHidesTheMachineFrame)
{
    Wizard w;
    w.BeginSdUpdate();
    // Made visible by hand, so that the change can be seen: choice 2 leaves the frame alone and
    // choice 0 hides it. Choice 0 also takes back the stFile mark that choice 2 had set.
    w.controls["MachineFrame"].visible = true;
    w.ChooseSdUpdate(2);
    EXPECT_TRUE(w.controls.at("MachineFrame").visible);
    w.ChooseSdUpdate(0);
    EXPECT_FALSE(w.controls.at("MachineFrame").visible);
    EXPECT_FALSE(w.state.stFile);
    EXPECT_TRUE(nextEnabled(w));
}

// A name the window does not have is refused at once instead of becoming a control nobody shows.
TEST(Wizard, UnknownControlNamesAreRefused)
{
    Wizard w;
    EXPECT_THROW(w.controls["bttnUplaod"], std::invalid_argument);
    EXPECT_THROW((void)w.controls.at("lblCardInf"), std::invalid_argument);
    // The buttons are numbered from 0, so this index is one past the last button. The line below
    // uses the last index that still exists.
    EXPECT_THROW(w.controls[indexed(ctl::optionSelect, functionButtonCount)], std::invalid_argument);
    EXPECT_NO_THROW(w.controls[indexed(ctl::optionRaw, rawOptionCount - 1)]);
}

TEST(Wizard, DisplayTypeFollowsTheCheckedOption)
{
    // The type is the option number plus one, so option 2 gives 3. With -1, no option checked, the
    // type is 4, the same as for option 3.
    const std::pair<int, int16_t> cases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {-1, 4}};
    for (const auto& [option, type] : cases) {
        Wizard w = chooseFunction(FunctionList::Log, fn::uploadLog);
        w.LogUploadStarted(option);
        EXPECT_EQ(w.state.DisplayType, type) << option;
        EXPECT_FALSE(w.controls.at(ctl::bttnUpload).enabled);
        w.LogUploadEnded();
        EXPECT_TRUE(w.controls.at(ctl::bttnUpload).enabled);
    }
}

// An opened import makes page 3 reachable from page 0 without its upload button; a failed or cancelled
// one only gives the import button back.
TEST(Wizard, ImportOpensTheUploadPageWithoutItsButton)
{
    for (bool opened : {false, true}) {
        SCOPED_TRACE(opened);
        Wizard w;
        w.ImportStarted();
        EXPECT_TRUE(w.state.workingWithoutCard);
        w.ImportChosen();
        EXPECT_FALSE(w.controls.at(ctl::bttnOpenExisting).enabled);
        w.ImportEnded(opened);
        EXPECT_TRUE(w.controls.at(ctl::bttnOpenExisting).enabled);
        // An opened import raises the last page to the upload page. Otherwise it remains page 0
        // and Next stays off, as before the import began.
        EXPECT_EQ(w.state.lastPage, opened ? page::Upload : page::Status);
        EXPECT_EQ(nextEnabled(w), opened);
        EXPECT_EQ(w.controls.at(ctl::bttnUpload).visible, !opened);
        if (opened)
            EXPECT_TRUE(w.pageVisible(page::Upload));
    }
}

// A card that holds records gets its upload as the first choice of page 1; any other card the first
// function.
TEST(Wizard, FirstChoiceIsTheUploadOfACardWithRecords)
{
    struct Case {
        FunctionList list;
        CardRecords records;
        std::string first;
        int lastPage;
    };
    const Case cases[] = {
        {FunctionList::Log, {"audit-log", 200}, fn::uploadLog, page::Upload},
        {FunctionList::Log, {"packet-log", 3}, fn::uploadLog, page::Upload},
        {FunctionList::Statistics, {"statistics", 4}, fn::uploadStats, page::Stats},
        {FunctionList::Statistics, {}, fn::formatLog, page::Format},
        {FunctionList::Standard, {}, fn::formatLog, page::Format},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first + " " + c.records.kind);
        Wizard w;
        // The records must be known before functions are offered and page 1 is entered, because
        // the first choice made on the way depends on them.
        w.state.cardRecords = c.records;
        w.OfferFunctions(functionCaptions(c.list));
        w.NextPage();
        ASSERT_EQ(w.currentPage(), page::Function);
        EXPECT_EQ(w.selectedFunction(), c.first);
        EXPECT_EQ(w.state.lastPage, c.lastPage);
        EXPECT_TRUE(nextEnabled(w));
        w.NextPage();
        // The functions in this table have a single page after page 1, so one more Next must land
        // exactly on the last page.
        EXPECT_EQ(w.currentPage(), c.lastPage);
    }
}

// A card identified again while a function's pages are open (after a write, or a new card) keeps the
// path when it offers the same function, and sends the wizard back to page 0 when it does not.
TEST(Wizard, AFreshIdentificationKeepsThePathOfAFunctionItStillOffers)
{
    Wizard w = chooseFunction(FunctionList::Standard, fn::formatLog);
    w.NextPage();
    ASSERT_EQ(w.currentPage(), page::Format);
    w.ForgetCard();
    EXPECT_FALSE(w.state.cardIdentified);
    EXPECT_FALSE(w.controls.at(indexed(ctl::optionSelect, 0)).visible) << "nothing offered for an unread card";
    w.state.cardRecords = {};
    w.OfferFunctions(functionCaptions(FunctionList::Log)); // the format buttons move one place down
    EXPECT_EQ(w.currentPage(), page::Format);
    EXPECT_EQ(w.selectedFunction(), fn::formatLog);
    EXPECT_EQ(w.state.lastPage, page::Format);

    Wizard bezel = chooseFunction(FunctionList::Standard, fn::bezelUpdate);
    bezel.NextPage();
    ASSERT_EQ(bezel.currentPage(), page::Dataset);
    bezel.OfferFunctions(functionCaptions(FunctionList::Log)); // a log card offers no bezel update
    EXPECT_EQ(bezel.currentPage(), page::Status);
    // The wizard is back where a first identification leaves it: on page 0, with nothing selected
    // and only page 1 ahead.
    EXPECT_EQ(bezel.state.lastPage, page::Function);
    EXPECT_EQ(bezel.selectedFunction(), "");
    EXPECT_TRUE(nextEnabled(bezel));
    EXPECT_FALSE(prevEnabled(bezel));
}

// "&Update Card" is enabled by a written card and, once a file is loaded, by a card arriving; a card
// leaving disables it. On the update pages the wizard stays where it is, with the loaded file; elsewhere
// it returns to page 0.
TEST(Wizard, UpdateButtonFollowsTheCard)
{
    Wizard upload = chooseFunction(FunctionList::Log, fn::uploadLog);
    upload.NextPage();
    upload.CardRemoved();
    EXPECT_EQ(upload.currentPage(), page::Status);
    EXPECT_FALSE(nextEnabled(upload));

    Wizard w = chooseFunction(FunctionList::Standard, fn::datasetUpdate);
    w.NextPage();
    ASSERT_EQ(w.currentPage(), page::Dataset);
    w.state.updateSetLoaded = true;
    w.NextPage();
    w.CardRemoved();
    EXPECT_FALSE(w.controls.at(ctl::bttnUpdateCard).enabled);
    EXPECT_FALSE(w.controls.at(ctl::bttnLoadDataset).enabled);
    EXPECT_EQ(w.currentPage(), page::Channels);
    EXPECT_TRUE(w.state.updateSetLoaded);
    EXPECT_EQ(w.controls.at(ctl::lblCardInsert).text(), "Insert a memory card into KP7..");
    // Two steps back lead from 6 over 5 to 1. Page 5 keeps the file when entered this way, so it
    // is the Next from page 1 that finds it gone.
    w.PrevPage();
    w.PrevPage();
    ASSERT_EQ(w.currentPage(), page::Function);
    w.NextPage();
    ASSERT_EQ(w.currentPage(), page::Dataset);
    EXPECT_FALSE(w.state.updateSetLoaded) << "leaving the update path forgets the file";

    w.CardInserted();
    EXPECT_TRUE(w.controls.at(ctl::bttnLoadDataset).enabled);
    EXPECT_FALSE(w.controls.at(ctl::bttnUpdateCard).enabled) << "no file loaded yet";
    w.state.updateSetLoaded = true;
    w.CardInserted();
    EXPECT_TRUE(w.controls.at(ctl::bttnUpdateCard).enabled);
    EXPECT_TRUE(nextEnabled(w));
    // Removing the card turns the update button off, so the checks after the statistics format
    // start from a known state: a failed format leaves it off, and a successful one turns it on.
    w.CardRemoved();

    w.StatsFormatStarted();
    EXPECT_FALSE(w.controls.at(ctl::bttnFormatForStats).enabled);
    w.StatsFormatEnded(false);
    EXPECT_FALSE(w.controls.at(ctl::bttnUpdateCard).enabled);
    w.StatsFormatEnded(true);
    EXPECT_TRUE(w.controls.at(ctl::bttnFormatForStats).enabled);
    EXPECT_TRUE(w.controls.at(ctl::bttnUpdateCard).enabled);
}

// A load that is cancelled or refused leaves the loaded set as it was, its TK480ST mark included, so the
// card is still built for the machine the loaded image is for.
TEST(Wizard, ACancelledLoadKeepsTheLoadedSetsMachine)
{
    Wizard w = chooseFunction(FunctionList::Standard, fn::datasetUpdate);
    w.NextPage();
    UpdateSet st;
    st.stFile = true;
    st.datasetName = "EUR24001";
    w.UpdateFileLoaded(st, false);
    // A load that starts and ends with no UpdateFileLoaded call between stands for one that was
    // cancelled. The set loaded above must survive both calls.
    w.UpdateFileLoadStarted();
    w.UpdateFileLoadEnded();
    EXPECT_TRUE(w.state.stFile);
    EXPECT_TRUE(w.state.updateSetLoaded);
    EXPECT_EQ(w.controls.at(ctl::lblDataset).text(), "Dataset: EUR24001");
}

} // namespace
} // namespace cw
