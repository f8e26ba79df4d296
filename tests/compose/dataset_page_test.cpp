// Pages 5 to 7 with a loaded dataset, offscreen: the load, the tree and its channel menu, a list edit.
#include "support/offline_window.h"
#include "support/scripted_prompts.h"
#include "compose/views/dataset_page.h"
#include "station/paths.h"
#include "station/views/frm_card_options.h"
#include "update_file.h"
#include "support/temp_folder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace cw {
namespace {

class DatasetPage : public ::testing::Test, protected test::OfflineWindow {
protected:
    void SetUp() override
    {
        std::filesystem::create_directory(folder / "program");
        station.StartUp(folder / "appdata", folder / "program");
        makeWindow();
        station.wizard.OfferFunctions(functionCaptions(FunctionList::Standard));
        station.wizard.NextPage();
        for (int i = 0; i < functionButtonCount; ++i)
            if (station.wizard.controls.at(indexed(ctl::optionSelect, i)).text() == fn::datasetUpdate)
                station.wizard.SelectFunction(i);
        station.wizard.NextPage();
        window->mirror();
        ASSERT_EQ(station.wizard.currentPage(), page::Dataset);
    }
    void TearDown() override
    {
        window->ShutDown();
        window.reset();
    }

    bool Load(const cardmaker::Bytes& file)
    {
        test::WriteFile(folder / "set.bv1", file);
        prompts.paths.push_back((folder / "set.bv1").string());
        const bool before = station.wizard.state.updateSetLoaded;
        station.wizard.state.updateSetLoaded = false;
        window->control<QAbstractButton>(QStringLiteral("bttnLoadDataset"))->click();
        const bool loaded = station.wizard.state.updateSetLoaded;
        station.wizard.state.updateSetLoaded = loaded || before;
        return loaded;
    }
    QTreeWidget* tree() { return window->control<QTreeWidget>(QStringLiteral("tvNotes")); }
    QString label(const char* name) { return window->control<QLabel>(QString::fromLatin1(name))->text(); }
    QStringList channelTexts()
    {
        QStringList texts;
        QTreeWidgetItem* root = tree()->topLevelItem(0);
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
    EXPECT_FALSE(tree()->topLevelItem(0)->child(0)->isExpanded());
    auto* id003 = window->control<QTreeWidget>(kId003List);
    ASSERT_EQ(id003->topLevelItemCount(), 8);
    EXPECT_EQ(id003->topLevelItem(0)->text(1), "60 61 05 00");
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
    broken.dataset.dsMark = false;
    broken.dataset.description = "Another set";
    prompts.calls.clear();
    EXPECT_FALSE(Load(cardmaker::MakeDatasetFile(broken)));
    ASSERT_EQ(prompts.messages().size(), 1u);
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
    QStringList seen;
    for (QAction* action : menu->actions())
        seen << action->text();
    menu->actions().at(1)->menu()->actions().at(8)->trigger(); // "Channel 9"
    menu->close();
    EXPECT_EQ(seen, (QStringList{"Change pulses for", "Change Channel 2 to "}));
    EXPECT_TRUE(channelTexts().contains("Channel 9 (EUR 10) Pulses: 2"));
    EXPECT_EQ(station.dataset.channelValue[2], 0);
    EXPECT_EQ(station.dataset.headerSection[42 + 8], 10) << "written back";
}

// A press on a value cell opens its editor; Enter stores a valid value, and a refused one is told.
TEST_F(DatasetPage, MdbListEditsInPlace)
{
    ASSERT_TRUE(Load(cardmaker::MakeDatasetFile({})));
    auto* mdb = window->control<QTreeWidget>(kMdbList);
    auto* editor = mdb->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    for (const auto& [text, accepted] : {std::pair{"77", true}, std::pair{"70000", false}}) {
        prompts.calls.clear();
        emit mdb->itemPressed(mdb->topLevelItem(1), 1);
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

} // namespace
} // namespace cw
