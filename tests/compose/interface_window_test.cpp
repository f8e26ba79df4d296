/*
 * Drives page 7 and the payout dialog through real Qt widgets and checks what reaches the
 * station's model, and what the model puts back on the screen. Tests find widgets by name and act
 * as a user would, with clicks, typed text and changed check boxes. The window must be opened
 * after the application object and the station are ready, and closed before they go. The payout
 * dialog is tested both ways: opened by the window, where it runs modally and is reached from a
 * timer, and made directly by the test, which then holds it.
 */
#include "support/offline_window.h"
#include "support/scripted_prompts.h"
#include "compose/payout_options_file.h"
#include "compose/views/interface_page_view.h"
#include "compose/views/payout_options_dialog.h"
#include "compose/dataset_fixture.h"
#include "station/qt_app.h"
#include "app/views/frm_card_options.h"
#include "support/temp_folder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHeaderView>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace cw {
namespace {

// Reads as many cells as the item has columns. The header of a tree is an item too, so headers()
// uses the same function.
QStringList rowTexts(const QTreeWidgetItem* item)
{
    QStringList cells;
    for (int c = 0; c < item->columnCount(); ++c)
        cells << item->text(c);
    return cells;
}

QStringList headers(const QTreeWidget* list)
{
    return rowTexts(list->headerItem());
}

QStringList items(const QComboBox* chooser)
{
    QStringList out;
    for (int i = 0; i < chooser->count(); ++i)
        out << chooser->itemText(i);
    return out;
}

// The user typing at the end of a text box (QTest's key events leave a device behind that outlives the
// test program's application object).
void type(QLineEdit* box, const QString& text)
{
    // end(false) moves the cursor without selecting, so the text is added to what is there: "7"
    // typed into a box holding "1" gives "17". insert() also keeps to the box's maximum length.
    box->end(false);
    box->insert(text);
}

// The user's choice in a drop-down list.
void choose(QComboBox* chooser, const QString& item)
{
    // setCurrentIndex does not raise activated, which Qt keeps for a choice made by the user, so
    // the signal is sent by hand afterwards. An item that is not in the list gives index -1 and
    // clears the choice.
    chooser->setCurrentIndex(chooser->findText(item));
    emit chooser->activated(chooser->currentIndex());
}

class InterfaceWindow : public ::testing::Test, protected test::OfflineWindow {
protected:
    void SetUp() override
    {
        // No widget can be made before the application object exists, so this comes first. The
        // station then gets its folders and its dataset before the window is opened on it.
        test::qtApp();
        station.StartUp(folder / "appdata", folder / "program");
        station.dataset = test::DatasetWithFaces({1, 2, 4});
        open();
    }
    void TearDown() override { close(); }

    void open()
    {
        makeWindow();
    }
    // ShutDown runs while the window still exists, and only then is the window destroyed.
    // KeySettingsGiveTheStartValues also uses this pair to open a window several times in one
    // test.
    void close()
    {
        window->ShutDown();
        window.reset();
    }

    template <class W = QWidget>
    W* control(const char* name)
    {
        return window->control<W>(QString::fromLatin1(name));
    }
    QTreeWidget* list(const char* name) { return control<QTreeWidget>(name); }
    // isHidden tells whether the widget itself was hidden. isVisible would also be false whenever
    // a parent is not on the screen.
    bool shown(const char* name) { return !control(name)->isHidden(); }
    // A click on a row's check box of the interface list.
    void checkRow(int row, Qt::CheckState state = Qt::Checked)
    {
        // Changing the state raises the same change signal as a click on the box. Setting the
        // state that a row already has raises nothing, so tests that want to choose a row already
        // checked uncheck it.
        list("lv1")->topLevelItem(row)->setCheckState(0, state);
    }

};

// Every header and the longest interface name fit their column, and the columns fit their list, so nothing
// on page 7 is clipped or needs a scroll to be seen (the payout lists with their DES key included).
TEST_F(InterfaceWindow, HeadersAndNamesAreNotClipped)
{
    const char* names[] = {"lv1", "lvValidatorOptions", "lvPayoutOptions", "lvMDB", "lvCCTChannels", "lvCCTMultipliers",
                           "lvID003"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        QTreeWidget* view = list(name);
        const QFontMetrics header(view->header()->font());
        int total = 0;
        for (int c = 0; c < view->columnCount(); ++c) {
            // Eight pixels are asked for beyond the text's own width, which leaves room for the
            // margins of the cell. The header is measured in its own font, which may differ from
            // that of the rows.
            EXPECT_GE(view->columnWidth(c), header.horizontalAdvance(view->headerItem()->text(c)) + 8)
                << view->headerItem()->text(c).toStdString();
            total += view->columnWidth(c);
        }
        // The frame takes its width on both sides, so the columns must fit into what is left or
        // the list would need to scroll.
        EXPECT_LE(total, view->width() - 2 * view->frameWidth()) << "columns wider than the list";
    }
    const QFontMetrics rows(list("lv1")->font());
    EXPECT_GE(list("lv1")->columnWidth(1), rows.horizontalAdvance(QStringLiteral("ccTalk payout interface")) + 8);
    // Sixteen characters, the length of a full DES key, in the last column of the payout list.
    EXPECT_GE(list("lvPayoutOptions")->columnWidth(6), rows.horizontalAdvance(QStringLiteral("3A7C19E05B2D846F")) + 8);
    EXPECT_GE(list("lvMDB")->columnWidth(0), rows.horizontalAdvance(QStringLiteral("Value Multiplier ")) + 8);
}

TEST_F(InterfaceWindow, PageSevenCarriesItsControls)
{
    EXPECT_EQ(headers(list("lv1")), (QStringList{"Interface", "Interface Name"}));
    const std::pair<const char*, const char*> captions[] = {
        {"chkKeepInterface", "No Change"},   {"lblInhibits", "Inhibits"},
        {"chkInhibit0", "Channel 1"},        {"chkInhibit7", "Channel 8"},
        {"chkQPAK", "QPAK Enabled"},         {"lblVLPAddress", "VLP Address"},
        {"lblCCTKey", "ccTalk Key"},         {"lblCCTAddress", "ccTalk Address"},
        {"lblPulse0", "High pulse time"},    {"lblValidatorOptions", "Validator Options"},
        {"lblPayoutOptions", "Payout Options"}, {"bttnLoadSavedOptions", "&Load saved options"},
    };
    for (const auto& [name, caption] : captions) {
        QWidget* widget = control(name);
        // A caption is read from a label or else from a button. A name added to the table must be
        // one of these, because for any other widget the second cast gives null.
        const QString text = qobject_cast<QLabel*>(widget) ? qobject_cast<QLabel*>(widget)->text()
                                                           : qobject_cast<QAbstractButton*>(widget)->text();
        EXPECT_EQ(text, caption) << name;
    }
    const std::pair<const char*, const char*> boxes[] = {
        {"txtPulse0", "50"}, {"txtPulse1", "10"}, {"txtPulse2", "4"}, {"txtCCTKey", "480731"}, {"txtCCTAddress", "40"}};
    for (const auto& [name, text] : boxes)
        EXPECT_EQ(control<QLineEdit>(name)->text(), text) << name;
    EXPECT_EQ(control<QLineEdit>("txtCCTKey")->maxLength(), 6);
    EXPECT_EQ(items(control<QComboBox>("cmbCCTSecurity")), (QStringList{"None", "DES"}));
    EXPECT_EQ(control<QComboBox>("cmbCCTSecurity")->currentText(), "None");
    EXPECT_EQ(items(control<QComboBox>("cmbPayoutSecurity")), (QStringList{"None", "Level 1", "CMF 1-1", "DES"}));
    // The addresses 0 and 1 and the sixteen from 80 to 95.
    EXPECT_EQ(control<QComboBox>("cmbVLPAddress")->count(), 18);
    EXPECT_EQ(control<QComboBox>("cmbVLPAddress")->currentText(), "0");
    EXPECT_EQ(headers(list("lvValidatorOptions")),
              (QStringList{"Address", "BNV Encrypt", "BNV Key", "Checksum", "DES", "DES Key"}));
    EXPECT_EQ(headers(list("lvPayoutOptions")),
              (QStringList{"Note", "Address", "BNV Encrypt", "BNV Key", "Checksum", "Security", "DES Key"}));
    // No file has been loaded yet, so the parts that belong to an interface are still hidden.
    EXPECT_FALSE(shown("fraPayout"));
    EXPECT_FALSE(shown("op0"));
}

TEST_F(InterfaceWindow, LoadedInterfacesAreListedWithTheFirstChecked)
{
    showInterfaces(*window, {"VLP", "CCN", "CCT"});
    QTreeWidget* interfaces = list("lv1");
    ASSERT_EQ(interfaces->topLevelItemCount(), 3);
    // The list shows the code in its shown form: the file's "CCN" appears as "IF32".
    EXPECT_EQ(rowTexts(interfaces->topLevelItem(1)), (QStringList{"IF32", "Interface 32"}));
    EXPECT_EQ(interfaces->topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_EQ(interfaces->topLevelItem(2)->checkState(0), Qt::Unchecked);
    EXPECT_TRUE(interfaces->topLevelItem(2)->flags() & Qt::ItemIsUserCheckable);
    EXPECT_TRUE(interfaces->topLevelItem(0)->isSelected());
    EXPECT_TRUE(shown("cmbVLPAddress"));
    EXPECT_TRUE(shown("chkQPAK"));
    EXPECT_FALSE(shown("txtCCTKey"));
}

TEST_F(InterfaceWindow, CheckingARowChoosesItsInterface)
{
    showInterfaces(*window, {"VLP", "CCN", "CCT"});
    // Checking the row is the whole choice: the change goes to the model, which unchecks row 0,
    // and the window is drawn again from the model.
    checkRow(2);
    EXPECT_EQ(station.interfacePage.selectedInterface, "CCT");
    EXPECT_EQ(list("lv1")->topLevelItem(0)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(control<QAbstractButton>("op3")->text(), "Reset ccTalk Key");
    for (const char* name : {"op0", "op3", "txtCCTKey", "cmbCCTSecurity", "lvCCTChannels", "lvCCTMultipliers"})
        EXPECT_TRUE(shown(name)) << name;
    EXPECT_FALSE(shown("cmbVLPAddress"));
    // Ticked here so that the next choice has something to clear. The model must see the tick at
    // once.
    control<QAbstractButton>("op1")->click();
    control<QAbstractButton>("chkInhibit2")->click();
    EXPECT_EQ(station.interfacePage.controls.op[1].checked, true);
    EXPECT_EQ(station.interfacePage.controls.chkInhibit[2].checked, true);

    // IF32 has no options of its own, so the option boxes must be hidden and also lose their
    // ticks.
    checkRow(1);
    EXPECT_EQ(station.interfacePage.selectedInterface, "IF32");
    for (const char* name : {"op0", "op1", "op2", "op3"}) {
        EXPECT_FALSE(shown(name)) << name;
        EXPECT_FALSE(control<QAbstractButton>(name)->isChecked()) << name;
    }
    // Inhibits belong to the channels and not to an interface, so this tick outlives the change of
    // row.
    EXPECT_TRUE(control<QAbstractButton>("chkInhibit2")->isChecked());
    // Unchecking the checked row keeps it the chosen one.
    checkRow(1, Qt::Unchecked);
    EXPECT_EQ(list("lv1")->topLevelItem(1)->checkState(0), Qt::Checked);
}

TEST_F(InterfaceWindow, NoChangeDisablesTheListAndGivesTheRowBack)
{
    showInterfaces(*window, {"VLP", "PL1"});
    checkRow(1);
    control<QAbstractButton>("chkKeepInterface")->click();
    EXPECT_FALSE(list("lv1")->isEnabled());
    EXPECT_EQ(list("lv1")->topLevelItem(1)->checkState(0), Qt::Unchecked);
    // The highlight goes together with the check mark, so the disabled list does not look as if a
    // row were still chosen.
    EXPECT_TRUE(list("lv1")->selectedItems().isEmpty());
    EXPECT_FALSE(control("txtPulse0")->isEnabled());
    // The second click clears "No Change", and row 1 comes back, not the first row.
    control<QAbstractButton>("chkKeepInterface")->click();
    EXPECT_TRUE(list("lv1")->isEnabled());
    EXPECT_EQ(list("lv1")->topLevelItem(1)->checkState(0), Qt::Checked);
    EXPECT_TRUE(control("txtPulse0")->isEnabled());
}

TEST_F(InterfaceWindow, EditsOfTheOptionsReachTheModel)
{
    showInterfaces(*window, {"VLP", "PL1", "CCT"});
    choose(control<QComboBox>("cmbVLPAddress"), "85");
    EXPECT_EQ(station.interfacePage.controls.cmbVLPAddress.text(), "85");
    // Choosing PL1 sets the multiplier box to 1, which is why typing 7 at its end gives 17 below.
    checkRow(1);
    type(control<QLineEdit>("txtPulse2"), "7");
    EXPECT_EQ(station.interfacePage.controls.txtPulse[2].text(), "17");
    checkRow(2);
    choose(control<QComboBox>("cmbCCTSecurity"), "DES");
    EXPECT_EQ(station.interfacePage.controls.cmbCCTSecurity.text(), "DES");
}

TEST_F(InterfaceWindow, AListEmptiedElsewhereEmptiesTheModel)
{
    showInterfaces(*window, {"VLP", "PL1"});
    // Empties the widget directly and not through the page. The model has to follow, or it would
    // keep rows that the list no longer has.
    list("lv1")->clear();
    EXPECT_TRUE(station.interfacePage.rows.empty());
    // After that the list must still take a new file.
    showInterfaces(*window, {"MDB"});
    EXPECT_EQ(list("lv1")->topLevelItemCount(), 1);
}

TEST_F(InterfaceWindow, PayoutInterfaceShowsTheDevices)
{
    showInterfaces(*window, {"VLP", "CC1"});
    checkRow(1);
    EXPECT_TRUE(shown("fraPayout"));
    ASSERT_EQ(list("lvValidatorOptions")->topLevelItemCount(), 1);
    // A dash fills a key cell whose feature is off: the validator is encrypted and shows its key,
    // but DES is disabled and shows none.
    EXPECT_EQ(rowTexts(list("lvValidatorOptions")->topLevelItem(0)),
              (QStringList{"40", "Enabled", "480731", "16 bit", "Disabled", "-"}));
    QTreeWidget* payouts = list("lvPayoutOptions");
    ASSERT_EQ(payouts->topLevelItemCount(), 3);
    // The third payout has encryption disabled and security at "Level 1", so both of its key cells
    // hold a dash.
    EXPECT_EQ(rowTexts(payouts->topLevelItem(2)), (QStringList{"EUR 20", "6", "Disabled", "-", "8 bit", "Level 1", "-"}));
    EXPECT_FALSE(control("bttnLoadSavedOptions")->isEnabled());
}

TEST_F(InterfaceWindow, LoadSavedOptionsButton)
{
    // The path is built from the station's data folder and the dataset's description, so it is the
    // one the page looks at. The file is written before the interfaces are listed, which is what
    // turns the button on.
    const auto file = SavedOptionsPath(station.dataFolder, station.dataset.description);
    PayoutDeviceTable saved = PayoutStartValues();
    saved[0].address = 77;
    std::string error;
    ASSERT_TRUE(SavePayoutOptions(saved, file, error)) << error;
    showInterfaces(*window, {"CC1", "VLP"});
    // CC1 is checked already. Unchecking it raises the change, which the page answers by choosing
    // the row again.
    checkRow(0, Qt::Unchecked);
    ASSERT_TRUE(control("bttnLoadSavedOptions")->isEnabled());

    // The file goes away while the button is still enabled, so the click itself must deal with its
    // absence: one warning, and the list keeps address 40.
    std::filesystem::remove(file);
    control<QAbstractButton>("bttnLoadSavedOptions")->click();
    ASSERT_EQ(prompts.calls.size(), 1u);
    EXPECT_EQ(prompts.calls[0].icon, Icon::Warning);
    EXPECT_EQ(prompts.calls[0].title, "Cardwright");
    EXPECT_EQ(list("lvValidatorOptions")->topLevelItem(0)->text(0), "40");

    ASSERT_TRUE(SavePayoutOptions(saved, file, error)) << error;
    control<QAbstractButton>("bttnLoadSavedOptions")->click();
    // Still the one call from before: a load that succeeds says nothing.
    EXPECT_EQ(prompts.calls.size(), 1u);
    EXPECT_EQ(list("lvValidatorOptions")->topLevelItem(0)->text(0), "77");
    EXPECT_EQ(station.payoutDevices[0].address, 77);
}

// Runs fn on the payout dialog once it is open (it runs modally), and waits until fn has run.
bool onPayoutDialog(const std::function<void(PayoutOptionsDialog&)>& fn)
{
    // Set before fn runs, because fn clicks buttons and may let the timer fire again. Without it
    // fn could run twice on the same dialog.
    bool done = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<PayoutOptionsDialog*>(top);
            if (dialog && dialog->isVisible() && !done) {
                done = true;
                fn(*dialog);
            }
        }
    });
    poll.start();
    QElapsedTimer clock;
    clock.start();
    // The dialog opens inside processEvents and runs its own event loop there, in which the timer
    // goes on firing. The 5 seconds are checked between these calls, so fn must close the dialog
    // or the loop never gets back here. If no dialog opens in that time the result is false.
    while (!done && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done;
}

TEST_F(InterfaceWindow, DoubleClickOpensTheDialogAndApplyRedraws)
{
    showInterfaces(*window, {"CC1"});
    checkRow(0, Qt::Unchecked);
    QTreeWidget* payouts = list("lvPayoutOptions");
    // The signal must return before the dialog opens, because the code that operates the dialog
    // starts in the next step. The dialog comes up once events are processed.
    emit payouts->itemDoubleClicked(payouts->topLevelItem(1), 0);
    // Kept outside the function because the dialog is closed when the checks run.
    QString title, frame;
    ASSERT_TRUE(onPayoutDialog([&](PayoutOptionsDialog& dialog) {
        title = dialog.windowTitle();
        frame = dialog.findChild<QGroupBox*>("fraCC1")->title();
        dialog.findChild<QAbstractButton*>("optHopper1")->click();
        dialog.findChild<QAbstractButton*>("bttnApply")->click();
    }));
    EXPECT_EQ(title, "Set CC1 Options");
    EXPECT_EQ(frame, "Payout CC1 Data EUR 10");
    // Payout row 1 is entry 2 of the table, after the validator and the first payout. Disabling it
    // as a hopper stores address 0, which the list shows as "None".
    EXPECT_EQ(station.payoutDevices[2].address, 0);
    EXPECT_EQ(list("lvPayoutOptions")->topLevelItem(1)->text(1), "None");

    emit list("lvValidatorOptions")->itemDoubleClicked(list("lvValidatorOptions")->topLevelItem(0), 0);
    ASSERT_TRUE(onPayoutDialog([&](PayoutOptionsDialog& dialog) {
        frame = dialog.findChild<QGroupBox*>("fraCC1")->title();
        // Changes the address and then cancels. The choice of 45 must stay in the dialog and the
        // table must keep 40.
        choose(dialog.findChild<QComboBox*>("cmbAddress"), "45");
        dialog.findChild<QAbstractButton*>("bttnCancel")->click();
    }));
    EXPECT_EQ(frame, "BNV CC1 Data");
    EXPECT_EQ(station.payoutDevices[0].address, 40);
}

// Makes the dialog itself and does not run it modally, so a test can look at the controls between
// two actions and needs no timer.
class PayoutDialogWindow : public InterfaceWindow {
protected:
    void TearDown() override
    {
        dialog.reset(); // before the window, its parent
        InterfaceWindow::TearDown();
    }
    template <class W = QWidget>
    W* in(const char* name)
    {
        W* widget = dialog->findChild<W*>(QString::fromLatin1(name));
        // Names the widget that was not found. ASSERT cannot be used here, since it returns
        // without a value and this function has to return one.
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // Entry 0 is the validator and the others are payouts. A second call in the same test replaces
    // the earlier dialog.
    void openFor(int entry)
    {
        dialog = std::make_unique<PayoutOptionsDialog>(PayoutDialog::Open(station.payoutDevices, entry, station.dataset),
                                                       station.payoutDevices, prompts, window.get());
    }

    std::unique_ptr<PayoutOptionsDialog> dialog;
};

TEST_F(PayoutDialogWindow, FixedDialogFilledFromTheEntry)
{
    openFor(1);
    // Equal smallest and largest sizes mean that the user cannot resize the dialog.
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
    EXPECT_FALSE(dialog->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(in<QComboBox>("cmbAddress")->currentText(), "3");
    EXPECT_EQ(in<QComboBox>("cmbAddress")->count(), 255);
    EXPECT_EQ(in<QComboBox>("cmbEncryption")->currentText(), "Disabled");
    EXPECT_EQ(in<QComboBox>("cmbChecksum")->currentText(), "8 bit");
    EXPECT_EQ(in<QComboBox>("cmbSecurity")->currentText(), "Level 1");
    EXPECT_EQ(in<QComboBox>("cmbSecurity")->count(), 7);
    EXPECT_EQ(in<QLabel>("lblSecurity")->text(), "Security");
    // Encryption is disabled and security is not DES for this entry, so neither key has a box.
    EXPECT_TRUE(in("txtKey")->isHidden());
    EXPECT_TRUE(in("txtDESKey")->isHidden());
    EXPECT_TRUE(in("picCover")->isHidden());
    EXPECT_TRUE(in<QAbstractButton>("optHopper0")->isChecked());
    EXPECT_EQ(in<QAbstractButton>("optHopper1")->text(), "Disable as system hopper");

    // The validator has no hopper choice, and its security list comes down to DES on or off. Its
    // encryption is enabled, so the key box shows and the checksum cannot be changed.
    openFor(0);
    EXPECT_EQ(in<QLabel>("lblSecurity")->text(), "DES");
    EXPECT_EQ(items(in<QComboBox>("cmbSecurity")), (QStringList{"Disabled", "Enabled"}));
    EXPECT_TRUE(in("optHopper0")->isHidden());
    EXPECT_TRUE(in("optHopper1")->isHidden());
    EXPECT_FALSE(in("txtKey")->isHidden());
    EXPECT_FALSE(in("cmbChecksum")->isEnabled());
}

TEST_F(PayoutDialogWindow, ControlsReactWhileOpen)
{
    openFor(1);
    // Encryption needs the 16 bit checksum, so turning it on sets that value and locks the list.
    choose(in<QComboBox>("cmbEncryption"), "Enabled");
    EXPECT_FALSE(in("txtKey")->isHidden());
    EXPECT_FALSE(in("lblKey")->isHidden());
    EXPECT_EQ(in<QComboBox>("cmbChecksum")->currentText(), "16 bit");
    EXPECT_FALSE(in("cmbChecksum")->isEnabled());
    choose(in<QComboBox>("cmbEncryption"), "Disabled");
    EXPECT_TRUE(in("txtKey")->isHidden());
    // Turning encryption off unlocks the checksum but does not bring back the 8 bit it had before.
    EXPECT_EQ(in<QComboBox>("cmbChecksum")->currentText(), "16 bit");
    EXPECT_TRUE(in("cmbChecksum")->isEnabled());
    choose(in<QComboBox>("cmbSecurity"), "DES");
    EXPECT_FALSE(in("txtDESKey")->isHidden());
    // The DES key box follows the security choice and goes away again for any choice but DES.
    choose(in<QComboBox>("cmbSecurity"), "CMF 1-1");
    EXPECT_TRUE(in("txtDESKey")->isHidden());
    // Disabling the payout lays the cover over the dialog, and choosing the other button takes it
    // off.
    in<QAbstractButton>("optHopper1")->click();
    EXPECT_FALSE(in("picCover")->isHidden());
    in<QAbstractButton>("optHopper0")->click();
    EXPECT_TRUE(in("picCover")->isHidden());
}

TEST_F(PayoutDialogWindow, ShortKeyIsRefusedAndTheDialogStaysOpen)
{
    openFor(1);
    // The dialog must be on the screen here, because the test tells a refused key from an accepted
    // one by whether the dialog is still visible.
    dialog->show();
    choose(in<QComboBox>("cmbEncryption"), "Enabled");
    QLineEdit* key = in<QLineEdit>("txtKey");
    // type() adds to the text that is there, so the old key has to go first.
    key->clear();
    type(key, "12345");
    in<QAbstractButton>("bttnApply")->click();
    ASSERT_EQ(prompts.messages(), (std::vector<std::string>{"ccTalk key is 6 digits"}));
    EXPECT_EQ(prompts.calls[0].icon, Icon::Warning);
    EXPECT_TRUE(dialog->isVisible());
    // When the key is refused the encryption choice is already in the table, while the key keeps
    // its earlier value.
    EXPECT_TRUE(station.payoutDevices[1].encrypted);
    EXPECT_EQ(station.payoutDevices[1].key, "480731");

    // Completes the five digits still in the box to 123456, which shows that the refusal did not
    // clear what the user had typed.
    type(key, "6");
    in<QAbstractButton>("bttnApply")->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(station.payoutDevices[1].key, "123456");
}

// The start values follow the key settings read when the window opens.
TEST_F(InterfaceWindow, KeySettingsGiveTheStartValues)
{
    // Six digits are taken as the key. Five are refused with one message, and the built-in 480731
    // is used in their place.
    const struct {
        const char* bnv;
        const char* shownKey;
        std::size_t messages;
    } cases[] = {{"654321", "654321", 0}, {"65432", "480731", 1}};
    for (const auto& c : cases) {
        // Closes the window from SetUp or from the previous round, since the setting is read when
        // a window opens. TearDown closes the last one.
        close();
        prompts.calls.clear();
        setenv(kBnvKeyVariable, c.bnv, 1);
        open();
        // Removed as soon as the window has read it, so that later tests in the same process start
        // without it.
        unsetenv(kBnvKeyVariable);
        // Lets anything queued while the window was opening run before the messages are counted.
        QCoreApplication::processEvents();
        EXPECT_EQ(control<QLineEdit>("txtCCTKey")->text(), c.shownKey) << c.bnv;
        EXPECT_EQ(station.payoutDevices[0].key, c.shownKey) << c.bnv;
        EXPECT_EQ(prompts.messages().size(), c.messages) << c.bnv;
    }
}

} // namespace
} // namespace cw
