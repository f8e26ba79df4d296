// Pages 5 to 7 with a loaded dataset, offscreen: the load, the tree and its channel menu, a list edit.
#include "support/offline_window.h"
#include "support/scripted_prompts.h"
#include "compose/views/dataset_page.h"
#include "station/paths.h"
#include "app/views/frm_card_options.h"
#include "update_file.h"
#include "support/temp_folder.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

namespace cw {
namespace {

// Drives the dataset pages in an offscreen window and checks both the widgets and the station's
// model behind them. SetUp walks the wizard to the dataset page, and Load passes a generated file
// through the real load button. The tests then send the signals, clicks and keys a user would
// cause. Scripted prompts stand in for the dialogs: paths and answers must be queued before the
// action that asks for them, and prompts.calls collects what was asked, so tests clear it between
// steps.
class DatasetPage : public ::testing::Test, protected test::OfflineWindow {
protected:
    void SetUp() override
    {
        std::filesystem::create_directory(folder / "program");
        station.StartUp(folder / "appdata", folder / "program");
        makeWindow();
        station.wizard.OfferFunctions(functionCaptions(FunctionList::Standard));
        station.wizard.NextPage();
        // The function is found by its caption and not by a fixed button number, so the test does
        // not depend on the order of the list.
        for (int i = 0; i < functionButtonCount; ++i)
            if (station.wizard.controls.at(indexed(ctl::optionSelect, i)).text() == fn::datasetUpdate)
                station.wizard.SelectFunction(i);
        station.wizard.NextPage();
        // The steps above went straight to the wizard and not through the window, so the window is
        // brought into line before a test uses its controls.
        window->mirror();
        // A fatal failure in SetUp keeps the test body from running, so no test works on the wrong
        // page.
        ASSERT_EQ(station.wizard.currentPage(), page::Dataset);
    }
    void TearDown() override
    {
        // The window is shut down and destroyed here, while the other members of the fixture still
        // exist.
        window->ShutDown();
        window.reset();
    }

    bool Load(const cardmaker::Bytes& file)
    {
        test::WriteFile(folder / "set.bv1", file);
        // Queued before the click, because the file dialog is answered while the click is being
        // handled.
        prompts.paths.push_back((folder / "set.bv1").string());
        // The flag is cleared so that finding it set afterwards can only come from this load.
        // After a refused file it is put back: with an earlier load, before is true and loaded is
        // false, so Load returns false and the flag is true again.
        const bool before = station.wizard.state.updateSetLoaded;
        station.wizard.state.updateSetLoaded = false;
        window->control<QAbstractButton>(QStringLiteral("bttnLoadDataset"))->click();
        const bool loaded = station.wizard.state.updateSetLoaded;
        station.wizard.state.updateSetLoaded = loaded || before;
        return loaded;
    }
    QTreeWidget* tree() { return window->control<QTreeWidget>(QStringLiteral("tvNotes")); }
    QString label(const char* name) { return window->control<QLabel>(QString::fromLatin1(name))->text(); }
    // Opens the channel menu over the channel node at index i of the root.
    QMenu* channelMenu(int i)
    {
        // The index counts the nodes shown, not channel numbers; channels without faces have no
        // node and shift the ones after them.
        QTreeWidgetItem* node = tree()->topLevelItem(0)->child(i);
        // The position comes from the node's rectangle, which is valid only while the node is
        // showing. The root must therefore be expanded, as it is after a load.
        emit tree()->customContextMenuRequested(tree()->visualItemRect(node).center());
        const QList<QMenu*> menus = tree()->findChildren<QMenu*>(QStringLiteral("mnuDataset"));
        // Menus from earlier calls may still be children of the tree. The newest child comes last,
        // so back() picks the one just opened.
        return menus.isEmpty() ? nullptr : menus.back();
    }
    void moveTo(QMenu* menu, const QString& target)
    {
        // The second entry of the menu holds the submenu of target channels. If no target has the
        // given text, nothing is triggered and the caller's checks fail.
        for (QAction* action : menu->actions().at(1)->menu()->actions())
            if (action->text() == target)
                action->trigger();
    }
    QStringList channelTexts()
    {
        QStringList texts;
        QTreeWidgetItem* root = tree()->topLevelItem(0);
        // An empty tree has no root; the test of root in the condition then gives an empty list
        // instead of a crash.
        for (int i = 0; root && i < root->childCount(); ++i)
            texts << root->child(i)->text(0);
        return texts;
    }

};

TEST_F(DatasetPage, LoadShowsTheDatasetAndOpensTheWay)
{
    cardmaker::DatasetFileOptions options;
    options.dataset.faces = {{"5 EUR", 1, 1}, {"10 EUR", 2, 2, true}};
    ASSERT_TRUE(Load(cardmaker::MakeDatasetFile(options)));
    // One recorded call means that the file dialog was the only prompt and that the load raised no
    // message.
    ASSERT_EQ(prompts.calls.size(), 1u);
    EXPECT_EQ(prompts.calls[0].title, "Select a TK480 dataset");
    EXPECT_EQ(prompts.calls[0].text, "TK480 dataset *.bv1|*.bv1");
    EXPECT_EQ(label("lblDataset"), "Dataset: EUR24001");
    EXPECT_EQ(label("lblFirmware"), "Firmware: TK0480V2.41.07A ");
    EXPECT_FALSE(window->control(QStringLiteral("imgDataset"))->isHidden());
    EXPECT_TRUE(window->control(QStringLiteral("bttnNav0"))->isEnabled());
    EXPECT_TRUE(window->control(QStringLiteral("bttnLoadDataset"))->isEnabled());
    EXPECT_TRUE(window->polling());
    ASSERT_EQ(tree()->topLevelItemCount(), 1);
    EXPECT_TRUE(tree()->topLevelItem(0)->isExpanded());
    EXPECT_EQ(channelTexts(), (QStringList{"Channel 1 (EUR 5) Pulses: 1", "Channel 2 (EUR 10) Pulses: 2 (Inhibited)"}));
    EXPECT_EQ(tree()->topLevelItem(0)->child(1)->foreground(0).color(), QColor(128, 128, 128));
    // After a load the root is open but its channels are closed.
    EXPECT_FALSE(tree()->topLevelItem(0)->child(0)->isExpanded());
    auto* id003 = window->control<QTreeWidget>(kId003List);
    ASSERT_EQ(id003->topLevelItemCount(), 8);
    EXPECT_EQ(id003->topLevelItem(0)->text(1), "60 61 05 00");
    // The load also leaves a copy of the dataset in the data folder, which must match the bytes
    // held in memory.
    const Bytes scratch = test::ReadFile(station.dataFolder / "dtmp.dst");
    EXPECT_EQ(scratch, station.updateSet.datasetBytes);
}

// A refused file leaves the earlier load whole: its model, its tree and its labels.
TEST_F(DatasetPage, RefusedFileKeepsTheEarlierLoad)
{
    ASSERT_TRUE(Load(cardmaker::MakeDatasetFile({})));
    const QStringList before = channelTexts();
    const std::string description = station.dataset.description;
    cardmaker::DatasetFileOptions broken;
    // This option is what makes the file unacceptable. The different description below would show
    // up in the model if any part of the refused file got through.
    broken.dataset.dsMark = false;
    broken.dataset.description = "Another set";
    prompts.calls.clear();
    EXPECT_FALSE(Load(cardmaker::MakeDatasetFile(broken)));
    ASSERT_EQ(prompts.messages().size(), 1u);
    // Searching backwards from position 0 with rfind tests that the message begins with this text;
    // what follows it is left open.
    EXPECT_EQ(prompts.messages()[0].rfind("Configuration data not valid\n", 0), 0u) << prompts.messages()[0];
    EXPECT_EQ(station.dataset.description, description);
    EXPECT_EQ(channelTexts(), before);
    EXPECT_EQ(label("lblDataset"), "Dataset: EUR24001");
    EXPECT_TRUE(window->control(QStringLiteral("bttnLoadDataset"))->isEnabled());
}

// The channel menu moves a channel; the tree and the dataset bytes follow.
TEST_F(DatasetPage, ChannelMenuMovesAChannel)
{
    ASSERT_TRUE(Load(cardmaker::MakeDatasetFile({})));
    tree()->topLevelItem(0)->setExpanded(true);
    QTreeWidgetItem* two = tree()->topLevelItem(0)->child(1);
    ASSERT_EQ(two->text(0), "Channel 2 (EUR 10) Pulses: 2");
    emit tree()->customContextMenuRequested(tree()->visualItemRect(two).center());
    auto* menu = tree()->findChild<QMenu*>(QStringLiteral("mnuDataset"));
    ASSERT_NE(menu, nullptr);
    // The menu's texts are read while it is open and compared after it has been closed, so the
    // checks do not touch the menu again.
    QStringList seen;
    for (QAction* action : menu->actions())
        seen << action->text();
    QStringList targets;
    for (QAction* action : menu->actions().at(1)->menu()->actions())
        targets << action->text();
    EXPECT_FALSE(targets.contains("Channel 2")) << "the source is not offered";
    // Sixteen channels less the source leaves fifteen targets.
    EXPECT_EQ(targets.size(), 15);
    moveTo(menu, "Channel 9");
    menu->close();
    EXPECT_EQ(seen, (QStringList{"Change pulses for", "Change Channel 2 to "}));
    EXPECT_TRUE(channelTexts().contains("Channel 9 (EUR 10) Pulses: 2"));
    EXPECT_EQ(station.dataset.channelValue[2], 0);
    // The channel values lie one byte each from offset 42 of the header section, starting with
    // channel 1, so channel 9 is at 42 + 8.
    EXPECT_EQ(station.dataset.headerSection[42 + 8], 10) << "written back";
}

// A press on a value cell opens its editor; Enter stores a valid value, and a refused one is told.
TEST_F(DatasetPage, MdbListEditsInPlace)
{
    ASSERT_TRUE(Load(cardmaker::MakeDatasetFile({})));
    auto* mdb = window->control<QTreeWidget>(kMdbList);
    auto* editor = mdb->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    // The rounds build on each other. The first stores 77; the second is refused with one message
    // and must leave that 77 in the model and in the list, which is why both rounds expect the
    // same value.
    for (const auto& [text, accepted] : {std::pair{"77", true}, std::pair{"70000", false}}) {
        prompts.calls.clear();
        emit mdb->itemPressed(mdb->topLevelItem(1), 1);
        // isHidden looks at the editor's own state, whereas isVisible would also depend on its
        // parents being shown.
        EXPECT_FALSE(editor->isHidden());
        EXPECT_EQ(editor->selectedText(), mdb->topLevelItem(1)->text(1));
        editor->setText(QString::fromLatin1(text));
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_TRUE(editor->isHidden());
        EXPECT_EQ(station.dataset.mdbScaling, 77);
        EXPECT_EQ(mdb->topLevelItem(1)->text(1), "77");
        EXPECT_EQ(prompts.messages().size(), accepted ? 0u : 1u);
    }
    emit mdb->itemPressed(mdb->topLevelItem(0), 0);
    EXPECT_TRUE(editor->isHidden()) << "the first column has no editor";
}

// Moving onto a channel that already pays another value is asked first, No the default; the tree keeps
// the channels open that were open.
TEST_F(DatasetPage, MergingMoveIsAskedAndTheTreeKeepsItsOpenChannels)
{
    ASSERT_TRUE(Load(cardmaker::MakeDatasetFile({})));
    tree()->topLevelItem(0)->child(0)->setExpanded(true); // Channel 1
    const QStringList before = channelTexts();
    // No comes first because it must change nothing, so the second round starts from the same tree
    // and the same node index.
    for (const Answer answer : {Answer::No, Answer::Yes}) {
        prompts.calls.clear();
        prompts.answers = {answer};
        QMenu* menu = channelMenu(4); // Channel 5, EUR 100
        ASSERT_NE(menu, nullptr);
        moveTo(menu, "Channel 1");
        menu->close();
        ASSERT_EQ(prompts.calls.size(), 1u);
        EXPECT_EQ(prompts.calls[0].text, "Channel 1 already pays EUR 5. Move the EUR 100 faces onto it?");
        EXPECT_EQ(prompts.calls[0].buttons, Buttons::YesNoCancelDefaultNo);
        if (answer == Answer::No)
            EXPECT_EQ(channelTexts(), before) << "nothing moved";
    }
    EXPECT_EQ(station.dataset.channelValue[5], 0);
    EXPECT_FALSE(channelTexts().join("|").contains("Channel 5 ("));
    EXPECT_TRUE(tree()->topLevelItem(0)->child(0)->isExpanded()) << "Channel 1 stays open after the edit";
    // Channel 1 had two faces and takes over the two from Channel 5.
    EXPECT_EQ(tree()->topLevelItem(0)->child(0)->childCount(), 4);

    // A move onto an empty channel asks nothing.
    prompts.calls.clear();
    // Index 1 is still Channel 2, since the node that disappeared came after it.
    QMenu* menu = channelMenu(1);
    moveTo(menu, "Channel 12");
    menu->close();
    EXPECT_TRUE(prompts.calls.empty());
    EXPECT_TRUE(channelTexts().contains("Channel 12 (EUR 10) Pulses: 2"));
}

// Dataset names are single-byte text: 0x80 is the euro sign, 0xE9 an e with an acute accent.
TEST_F(DatasetPage, NamesAreShownAsWindows1252)
{
    cardmaker::DatasetFileOptions options;
    // A hex escape takes in every hex digit that follows it, so the blanks after E9 and 80 also
    // end the escapes.
    options.dataset.description = "Caf\xE9 \x80 set";
    options.dataset.faces = {{"5 \x80 front", 1, 1}};
    ASSERT_TRUE(Load(cardmaker::MakeDatasetFile(options)));
    // The byte 0x80 tells the encodings apart: in Latin-1 it would be a control character, while
    // Windows-1252 makes it the euro sign.
    EXPECT_EQ(tree()->topLevelItem(0)->text(0), QString::fromUtf8("Caf\u00E9 \u20AC set"));
    EXPECT_EQ(tree()->topLevelItem(0)->child(0)->child(0)->text(0), QString::fromUtf8("5 \u20AC front"));
    EXPECT_EQ(station.dataset.description, "Caf\xE9 \x80 set") << "the model keeps the file's bytes";
}

// The pulse editor: a refused count keeps it open, Escape and Cancel change nothing, OK stores the count.
TEST_F(DatasetPage, PulseEditorHasOkAndCancel)
{
    ASSERT_TRUE(Load(cardmaker::MakeDatasetFile({})));
    // Each round opens the editor from the menu of Channel 2 and runs the steps in it while it is modal.
    auto round = [this](const std::function<void(QDialog*, QLineEdit*, QDialogButtonBox*)>& steps) {
        QMenu* menu = channelMenu(1);
        // The trigger returns before the editor opens; the editor appears later, from the event
        // loop. The steps can therefore still be scheduled after this call.
        menu->actions().at(0)->trigger();
        menu->close();
        bool ran = false;
        QTimer::singleShot(0, [&] {
            // The second timer is queued from inside the first, which gives the editor time to
            // open. The steps then run within the editor's own modal loop.
            QTimer::singleShot(0, [&] {
                auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                // A failed assertion leaves just this lambda. ran then stays false, and the check
                // at the end of the round reports it.
                ASSERT_NE(dialog, nullptr);
                steps(dialog, dialog->findChild<QLineEdit*>(QStringLiteral("txtPulses")),
                      dialog->findChild<QDialogButtonBox*>(QStringLiteral("bbPulses")));
                ran = true;
                // Closes an editor that the steps left open. Otherwise its modal loop would go on
                // and the wait below would not return.
                if (dialog->isVisible())
                    dialog->reject();
            });
        });
        // Waits in steps of 5 ms, at most 200 times, so a round whose steps never start gives up
        // after about a second.
        for (int i = 0; i < 200 && !ran; ++i)
            QTest::qWait(5);
        EXPECT_TRUE(ran);
    };
    round([this](QDialog* dialog, QLineEdit* box, QDialogButtonBox* buttons) {
        EXPECT_EQ(box->selectedText(), "2");
        box->setText(QStringLiteral("0"));
        buttons->button(QDialogButtonBox::Ok)->click();
        EXPECT_TRUE(dialog->isVisible()) << "a refused count keeps the editor open";
        EXPECT_EQ(prompts.messages().back(), "0 is out of range. Max value is 65536, min value is 1");
        box->setText(QStringLiteral("7"));
        QTest::keyClick(box, Qt::Key_Escape);
        EXPECT_FALSE(dialog->isVisible());
    });
    EXPECT_EQ(station.dataset.channelPulses[2], 2u) << "Escape changes nothing";
    round([](QDialog* dialog, QLineEdit* box, QDialogButtonBox* buttons) {
        box->setText(QStringLiteral("7"));
        buttons->button(QDialogButtonBox::Cancel)->click();
        EXPECT_FALSE(dialog->isVisible());
    });
    EXPECT_EQ(station.dataset.channelPulses[2], 2u) << "Cancel changes nothing";
    round([](QDialog* dialog, QLineEdit* box, QDialogButtonBox*) {
        box->setText(QStringLiteral("7"));
        // Return in the text box works as OK, so the count is stored without a click.
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_FALSE(dialog->isVisible());
    });
    EXPECT_EQ(station.dataset.channelPulses[2], 7u);
    EXPECT_TRUE(channelTexts().contains("Channel 2 (EUR 10) Pulses: 7"));
}

// Setting an interface up hides the list editors; the list shows again without the old editor.
TEST_F(DatasetPage, ListEditorClosesWhenAnInterfaceIsSetUp)
{
    ASSERT_TRUE(Load(cardmaker::MakeDatasetFile({})));
    auto* mdb = window->control<QTreeWidget>(kMdbList);
    auto* editor = mdb->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    emit mdb->itemPressed(mdb->topLevelItem(1), 1);
    editor->setText(QStringLiteral("99"));
    // Makes sure that the editor is open with unsaved text before the interface is chosen;
    // otherwise the checks below would pass without proving anything.
    ASSERT_FALSE(editor->isHidden());
    auto* interfaces = window->control<QTreeWidget>(QStringLiteral("lv1"));
    interfaces->topLevelItem(4)->setCheckState(0, Qt::Checked); // "MDB": its list shows again
    ASSERT_EQ(station.interfacePage.selectedInterface, "MDB");
    EXPECT_TRUE(editor->isHidden());
    EXPECT_TRUE(editor->text().isEmpty());
    // The typed 99 is dropped, and the scaling stays at the 5 that was loaded.
    EXPECT_EQ(station.dataset.mdbScaling, 5) << "nothing was stored";
}

// The load dialog of the bezel path is titled for bezel files.
TEST_F(DatasetPage, BezelLoadDialogIsTitledForBezelFiles)
{
    // The mode is set directly on the page that is already open, so the same button now takes the
    // bezel path.
    station.wizard.state.updateMode = BezelUpdateCard;
    prompts.paths.push_back(std::nullopt); // cancelled
    window->control<QAbstractButton>(QStringLiteral("bttnLoadDataset"))->click();
    ASSERT_EQ(prompts.calls.size(), 1u);
    EXPECT_EQ(prompts.calls[0].title, "Select a self aligning bezel file");
    EXPECT_EQ(prompts.calls[0].text, "Self aligning bezel *.rbz|*.rbz");
}

} // namespace
} // namespace cw
