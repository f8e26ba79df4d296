/*
 * Tests the interface page as a plain model, with no window. Filling the list turns the codes of a
 * file into rows and selects the first, and selecting a row decides which option controls are
 * visible and what they start with. "No Change" takes the selection away, disables the options and
 * gives the remembered row back later. The payout interface also draws a device table that the
 * page reaches through a context built for each call, and it can replace that table from a saved
 * file.
 */
#include "compose/interface_codes.h"
#include "compose/interface_page.h"
#include "compose/payout_options_file.h"
#include "compose/dataset_fixture.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <set>

namespace cw {
namespace {

// Known codes are found in either case and come back in their shown form, which may differ from
// the code in the file: "ccn" gives "IF32". An unknown code comes back as it was written, so "xyz"
// stays in lower case, and the empty code counts as unknown.
TEST(InterfaceCodes, ShownCodeAndLongNameFromTheUpperCaseCode)
{
    const struct {
        const char* inFile;
        const char* shown;
        const char* name;
    } cases[] = {
        {"VLP", "VLP", "Vexel Link Protocol"}, {"vlp", "VLP", "Vexel Link Protocol"},
        {"CCN", "IF32", "Interface 32"},       {"ccn", "IF32", "Interface 32"},
        {"IGT", "IF31", "Interface 31"},       {"ID3", "ID3", "Interface 30"},
        {"CC1", "CC1", "ccTalk payout interface"}, {"SP1", "SP1", "Ardac 2"},
        {"NIS", "NIS", "Non-Isolated serial"}, {"xyz", "xyz", "Unknown interface"},
        {"", "", "Unknown interface"},
    };
    for (const auto& c : cases) {
        const InterfaceName name = LookUpInterface(c.inFile);
        EXPECT_EQ(name.shownCode, c.shown) << c.inFile;
        EXPECT_EQ(name.longName, c.name) << c.inFile;
    }
}

// The names of the page's controls that are visible, option check boxes and inhibits aside (and the load
// button, which shows with the payout frame it sits in).
std::set<std::string> shownOptionControls(const InterfacePage& page)
{
    std::set<std::string> shown;
    page.controls.forEach([&](const std::string& name, const Control& control) {
        // rfind with position 0 matches at the start of the name and nowhere else, so it works as
        // a prefix test and takes in the numbered controls of a group.
        const bool always = name == ifc::lv1 || name == ifc::chkKeepInterface || name == ifc::lblInhibits ||
                            name == ifc::bttnLoadSavedOptions ||
                            name.rfind(ifc::chkInhibit, 0) == 0 || name.rfind(ifc::op, 0) == 0;
        if (control.visible && !always)
            shown.insert(name);
    });
    return shown;
}

// Gives the captions in the order of the boxes, so a test checks the position of an option as well
// as its presence.
std::vector<std::string> shownOptionBoxes(const InterfacePage& page)
{
    std::vector<std::string> captions;
    for (const Control& box : page.controls.op)
        if (box.visible)
            captions.push_back(box.text());
    return captions;
}

// The device table, the dataset and the folder belong to the fixture and the page gets them
// through payout(). A load of saved options therefore shows up in devices, where the tests look
// for it.
class InterfacePageTest : public ::testing::Test {
protected:
    PayoutContext payout() { return {devices, dataset, folder.path()}; }

    // A file listing these codes, then the row of the given shown code checked.
    void choose(const std::string& shown)
    {
        // Rows are found by their shown code, so a "CCN" from the file must be asked for as
        // "IF32". FAIL ends this helper but not the test that called it.
        for (std::size_t i = 0; i < page.rows.size(); ++i)
            if (page.rows[i].code == shown)
                return page.SelectInterface(static_cast<int>(i), payout());
        FAIL() << shown << " is not listed";
    }

    test::TempFolder folder;
    PayoutDeviceTable devices = PayoutStartValues();
    DatasetModel dataset = test::DatasetWithFaces({1, 2, 4});
    InterfacePage page;
};

TEST_F(InterfacePageTest, StartValuesOfTheOptionBoxes)
{
    // A page made with a key starts its ccTalk key box with that key. The fixture's page is made
    // without one and shows the built-in start value.
    const InterfacePage keyed("123456");
    EXPECT_EQ(keyed.controls.txtPulse[0].text(), "50");
    EXPECT_EQ(keyed.controls.txtPulse[1].text(), "10");
    EXPECT_EQ(keyed.controls.txtPulse[2].text(), "4");
    EXPECT_EQ(keyed.controls.txtCCTKey.text(), "123456");
    EXPECT_EQ(page.controls.txtCCTKey.text(), "480731");
    EXPECT_EQ(page.controls.txtCCTAddress.text(), "40");
    EXPECT_EQ(page.controls.cmbVLPAddress.text(), "0");
    EXPECT_EQ(page.controls.cmbCCTSecurity.text(), "None");
    EXPECT_EQ(page.controls.cmbPayoutSecurity.text(), "None");
    std::vector<std::string> addresses = {"0", "1"};
    // With 0 and 1 in front, the sixteen addresses from 80 to 95 make 18 items.
    for (int a = 80; a <= 95; ++a)
        addresses.push_back(std::to_string(a));
    EXPECT_EQ(VlpAddressItems(), addresses);
    EXPECT_EQ(PayoutSecurityItems(), (std::vector<std::string>{"None", "Level 1", "CMF 1-1", "DES"}));
}

TEST_F(InterfacePageTest, FillingChecksTheFirstRowAndSetsUpVlp)
{
    page.FillInterfaceList({"VLP", "ccn", "QQQ"});
    ASSERT_EQ(page.rows.size(), 3u);
    EXPECT_EQ(page.rows[1].code, "IF32");
    EXPECT_EQ(page.rows[1].name, "Interface 32");
    EXPECT_EQ(page.rows[2].name, "Unknown interface");
    EXPECT_TRUE(page.rows[0].checked);
    // Exactly one row is checked after filling, and it is the first whatever its code.
    EXPECT_FALSE(page.rows[1].checked || page.rows[2].checked);
    EXPECT_EQ(page.selectedRow, 0);
    EXPECT_EQ(page.selectedInterface, "VLP");
    EXPECT_EQ(shownOptionControls(page),
              (std::set<std::string>{ifc::lblVLPAddress, ifc::cmbVLPAddress, ifc::chkQPAK}));
}

TEST_F(InterfacePageTest, EachInterfaceShowsItsOwnOptions)
{
    // CCT and CC2 share these boxes and the controls below. They differ in which security list
    // goes with them, and that is added per case.
    const std::vector<std::string> ccTalk = {"ccTalk no encryption", "ccTalk 8 bit checksum", "No Escrow Timeout",
                                             "Reset ccTalk Key"};
    const std::set<std::string> ccTalkControls = {ifc::lvCCTChannels, ifc::lvCCTMultipliers, ifc::lblCCTKey,
                                                  ifc::txtCCTKey,     ifc::lblCCTAddress,    ifc::txtCCTAddress};
    const std::set<std::string> pulses = {"txtPulse0", "txtPulse1", "txtPulse2", "lblPulse0", "lblPulse1", "lblPulse2"};
    // Takes the set by value, so the shared ccTalk set is not changed by the cases that extend it.
    auto with = [](std::set<std::string> set, const std::string& more) {
        set.insert(more);
        return set;
    };
    const struct {
        const char* file;
        const char* shown;
        std::vector<std::string> boxes;
        std::set<std::string> controls;
    } cases[] = {
        {"VLP", "VLP", {}, {ifc::lblVLPAddress, ifc::cmbVLPAddress, ifc::chkQPAK}},
        {"PAR", "PAR", {"Binary", "No Escrow Timeout"}, {}},
        {"PL1", "PL1", {"Credit Hold"}, pulses},
        {"SP4", "SP4", {"Credit Hold"}, pulses},
        {"SIO", "SIO", {"High Speed (9600 baud)", "Start Disabled", "No Escrow Timeout"}, {}},
        {"CCT", "CCT", ccTalk, with(ccTalkControls, ifc::cmbCCTSecurity)},
        {"CC2", "CC2", ccTalk, with(ccTalkControls, ifc::cmbPayoutSecurity)},
        {"CC1", "CC1", {}, {ifc::fraPayout}},
        {"MDB", "MDB", {}, {ifc::lvMDB}},
        {"ID3", "ID3", {}, {ifc::lvID003}},
        {"CCN", "IF32", {}, {}},
        {"IGT", "IF31", {}, {}},
        {"NIS", "NIS", {}, {}},
    };
    std::vector<std::string> codes;
    for (const auto& c : cases)
        codes.push_back(c.file);
    // One page goes through all the cases without being filled again, so a control left visible by
    // the interface before it would fail the comparison.
    page.FillInterfaceList(codes);
    for (const auto& c : cases) {
        choose(c.shown);
        EXPECT_EQ(page.selectedInterface, c.shown);
        EXPECT_EQ(shownOptionBoxes(page), c.boxes) << c.shown;
        EXPECT_EQ(shownOptionControls(page), c.controls) << c.shown;
        EXPECT_TRUE(page.controls.lblInhibits.visible);
        for (int i = 0; i < kInhibitBoxes; ++i) {
            EXPECT_TRUE(page.controls.chkInhibit[i].visible);
            // Captions count channels from 1 and the boxes count from 0: chkInhibit[0] is "Channel
            // 1".
            EXPECT_EQ(page.controls.chkInhibit[i].text(), "Channel " + std::to_string(i + 1));
        }
    }
}

TEST_F(InterfacePageTest, ChoosingAnInterfaceResetsItsBoxes)
{
    page.FillInterfaceList({"PL1", "VLP"});
    page.controls.cmbVLPAddress.caption = "85";
    // PL1 is row 0 and therefore selected already. Choosing it once more must still put the boxes
    // back, so this 9 becomes 1.
    page.controls.txtPulse[2].caption = "9";
    choose("PL1");
    EXPECT_EQ(page.controls.txtPulse[0].text(), "50");
    // The pulse boxes take the interface's own values, 50, 50 and 1, and not the 50, 10 and 4 that
    // a new page starts with.
    EXPECT_EQ(page.controls.txtPulse[1].text(), "50");
    EXPECT_EQ(page.controls.txtPulse[2].text(), "1");
    EXPECT_EQ(page.controls.lblPulse[0].text(), "High pulse time");
    EXPECT_EQ(page.controls.lblPulse[1].text(), "Low pulse time");
    EXPECT_EQ(page.controls.lblPulse[2].text(), "Pulse multiplier");
    choose("VLP");
    EXPECT_EQ(page.controls.cmbVLPAddress.text(), "0");
}

TEST_F(InterfacePageTest, CheckingAnotherRowUnchecksTheFirstAndClearsTheOptionBoxes)
{
    page.FillInterfaceList({"SIO", "CCT"});
    choose("CCT");
    // Ticks every option box, including any that SIO does not show, because a tick left on a
    // hidden box would still be in the model.
    for (Control& box : page.controls.op)
        box.checked = true;
    page.SelectInterface(0, payout());
    EXPECT_TRUE(page.rows[0].checked);
    EXPECT_FALSE(page.rows[1].checked);
    EXPECT_EQ(page.selectedRow, 0);
    EXPECT_EQ(page.selectedInterface, "SIO");
    for (const Control& box : page.controls.op)
        EXPECT_EQ(box.checked, false);
    // Clicking the checked row's box again leaves it the one checked row.
    page.SelectInterface(0, payout());
    EXPECT_TRUE(page.rows[0].checked);
    // There are two rows, so index 7 names none of them and the selection stays as it was.
    page.SelectInterface(7, payout());
    EXPECT_EQ(page.selectedInterface, "SIO");
}

TEST_F(InterfacePageTest, NoChangeRoundTripRestoresTheSelectedRow)
{
    page.FillInterfaceList({"VLP", "PL1", "MDB"});
    choose("PL1");
    // Row 1 moves from selectedRow to rememberedRow. No row is checked meanwhile, and selectedRow
    // is -1.
    page.SetKeepInterface(true);
    EXPECT_FALSE(page.controls.list.enabled);
    EXPECT_EQ(page.controls.keep.checked, true);
    EXPECT_EQ(page.selectedRow, -1);
    EXPECT_EQ(page.rememberedRow, 1);
    for (const InterfaceRow& row : page.rows)
        EXPECT_FALSE(row.checked);
    for (const Control& box : page.controls.txtPulse)
        EXPECT_FALSE(box.enabled);
    EXPECT_FALSE(page.controls.op[0].enabled);
    EXPECT_FALSE(page.controls.chkInhibit[7].enabled);

    page.SetKeepInterface(false);
    EXPECT_TRUE(page.controls.list.enabled);
    // The remembered row comes back with its check mark and its interface, and the controls
    // disabled above can be used again.
    EXPECT_EQ(page.selectedRow, 1);
    EXPECT_TRUE(page.rows[1].checked);
    EXPECT_EQ(page.selectedInterface, "PL1");
    for (const Control& box : page.controls.txtPulse)
        EXPECT_TRUE(box.enabled);
    EXPECT_TRUE(page.controls.op[0].enabled);
    EXPECT_TRUE(page.controls.chkInhibit[7].enabled);
}

TEST_F(InterfacePageTest, EnablingTouchesTheOptionsOfTheSelectedInterface)
{
    // The controls are held by address, so the checks after each call read their present state.
    // The list names controls of several kinds for each interface, not every one it shows.
    const struct {
        const char* code;
        std::vector<const Control*> inputs;
    } cases[] = {
        {"VLP", {&page.controls.cmbVLPAddress, &page.controls.chkQPAK}},
        {"CCT", {&page.controls.lvCCTChannels, &page.controls.lvCCTMultipliers, &page.controls.txtCCTKey,
                 &page.controls.txtCCTAddress, &page.controls.cmbCCTSecurity, &page.controls.op[3]}},
        {"CC2", {&page.controls.cmbPayoutSecurity, &page.controls.op[0]}},
        {"CC1", {&page.controls.fraPayout, &page.controls.bttnLoadSavedOptions}},
        {"MDB", {&page.controls.lvMDB}},
        {"ID3", {&page.controls.lvID003}},
    };
    page.FillInterfaceList({"VLP", "CCT", "CC2", "CC1", "MDB", "ID3"});
    for (const auto& c : cases) {
        choose(c.code);
        page.EnableInterfaceOptions(false);
        for (const Control* control : c.inputs)
            EXPECT_FALSE(control->enabled) << c.code;
        EXPECT_FALSE(page.controls.chkInhibit[0].enabled);
        // The caption above the inhibits stays enabled while the boxes under it are switched off.
        EXPECT_TRUE(page.controls.lblInhibits.enabled);
        page.EnableInterfaceOptions(true);
        for (const Control* control : c.inputs) {
            if (control != &page.controls.bttnLoadSavedOptions) { // no saved file: stays off
                EXPECT_TRUE(control->enabled) << c.code;
            }
        }
    }
}

// Under "No Change" a new file's list is filled with no row checked; the first row is the one that
// comes back when "No Change" is cleared.
TEST_F(InterfacePageTest, NoChangeStaysAcrossALoad)
{
    page.FillInterfaceList({"VLP", "CCT"});
    choose("CCT");
    page.SetKeepInterface(true);
    // This new list replaces the one in which row 1 was selected, so the row to give back must now
    // be row 0 of the new file.
    page.FillInterfaceList({"MDB", "PL1"});
    EXPECT_TRUE(page.keepInterface);
    EXPECT_FALSE(page.rows[0].checked);
    EXPECT_EQ(page.selectedRow, -1);
    // The options of the first interface are set up although its row has no check mark, so
    // selectedInterface and selectedRow do not go together under "No Change".
    EXPECT_EQ(page.selectedInterface, "MDB");
    EXPECT_FALSE(page.controls.cmbVLPAddress.enabled);
    page.SetKeepInterface(false);
    EXPECT_TRUE(page.rows[0].checked);
    choose("PL1");
    EXPECT_TRUE(page.controls.txtPulse[0].enabled) << "a control shown after No Change is usable";
}

TEST_F(InterfacePageTest, EmptyListShowsOnlyTheInhibits)
{
    page.FillInterfaceList({});
    EXPECT_TRUE(page.rows.empty());
    EXPECT_EQ(page.selectedInterface, "");
    EXPECT_TRUE(shownOptionControls(page).empty());
    // With no rows there is nothing to remember. The round trip must leave selectedRow at -1 and
    // not select row 0 of an empty list.
    page.SetKeepInterface(true);
    page.SetKeepInterface(false);
    EXPECT_EQ(page.selectedRow, -1);
}

TEST_F(InterfacePageTest, PayoutInterfaceDrawsTheListsAndOffersTheSavedFileWhenThere)
{
    page.FillInterfaceList({"VLP", "CC1"});
    choose("CC1");
    EXPECT_EQ(page.payoutLists.validator.cells.front(), "40");
    // The first entry of the device table is the validator and has a list of its own. The entries
    // after it are the payouts.
    EXPECT_EQ(page.payoutLists.payouts.size(), 3u);
    EXPECT_FALSE(page.controls.bttnLoadSavedOptions.enabled);

    std::string error;
    ASSERT_TRUE(SavePayoutOptions(devices, payout().savedOptionsFile(), error)) << error;
    // The button was drawn before the file was saved. Leaving CC1 and coming back makes the page
    // look for the file again.
    choose("VLP");
    choose("CC1");
    EXPECT_TRUE(page.controls.bttnLoadSavedOptions.enabled);
    page.SetKeepInterface(true);
    EXPECT_FALSE(page.controls.bttnLoadSavedOptions.enabled);
    page.SetKeepInterface(false);
    // The button comes back because the file is there. Without one it stays off after enabling, as
    // EnablingTouchesTheOptionsOfTheSelectedInterface shows.
    EXPECT_TRUE(page.controls.bttnLoadSavedOptions.enabled);
}

TEST_F(InterfacePageTest, LoadSavedOptionsReadsTheFileOrSaysItIsGone)
{
    page.FillInterfaceList({"CC1"});
    choose("CC1");
    const PayoutDeviceTable before = devices;
    // The returned text is the message for the user, and an empty result means that the options
    // were loaded.
    const std::optional<std::string> missing = page.LoadSavedOptions(payout());
    ASSERT_TRUE(missing.has_value());
    EXPECT_NE(missing->find("EUR s.cop"), std::string::npos) << *missing;
    // A failed load leaves the whole table as it was, not partly overwritten.
    EXPECT_EQ(devices, before);

    PayoutDeviceTable saved = PayoutStartValues();
    saved[0].address = 77;
    saved[2].address = 12;
    std::string error;
    ASSERT_TRUE(SavePayoutOptions(saved, payout().savedOptionsFile(), error)) << error;
    EXPECT_FALSE(page.LoadSavedOptions(payout()).has_value());
    EXPECT_EQ(devices[0].address, 77);
    EXPECT_EQ(page.payoutLists.validator.cells.front(), "77");
    // Entry 2 of the table is payout row 1, since entry 0 is the validator. Cell 0 holds the note
    // and cell 1 the address.
    EXPECT_EQ(page.payoutLists.payouts[1].cells[1], "12");
}

} // namespace
} // namespace cw
