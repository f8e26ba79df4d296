// The card actions through the main window (offscreen), against the simulated KP7.
#include "card_maker.h"
#include "reports/views/frm_log_results.h"
#include "cards/card_image.h"
#include "station/paths.h"
#include "station/qt_app.h"
#include "app/views/frm_card_options.h"
#include "support/sim_window.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace cw::test {
namespace {

using kp7sim::Slot;

// Works the main window through the object names of its controls and reads its labels back. A card
// put in or taken out shows in lblCardInfo after the next Tick, so tests tick before they read it.
// Cards, worker, prompts and station state are shared through the fixture.
class UploadWindow : public SimWindow {
protected:
    void SetUp() override
    {
        // Qt allows no widget before the application object exists, so this comes before the
        // set-up of the window.
        qtApp();
        SimWindow::SetUp();
    }

    Bytes card;
};

TEST_F(UploadWindow, FormattedLogCardIsIdentifiedWithNoRecords)
{
    const std::filesystem::path card = Insert(Slot::A, {}, "card");
    Tick();
    EXPECT_EQ(Text("lblCardInfo"), "Blank Card Found");
    Click("bttnNav0");
    Click("bttnNav0");
    ASSERT_EQ(CurrentPage(), 2);
    RunAction("bttnFormatLog");
    EXPECT_EQ(Text("lblFormat"), "Inserted card now formatted for data logging");
    EXPECT_FALSE(window->findChild<QLabel*>(QStringLiteral("lblFormat"))->isHidden());
    ASSERT_EQ(prompts.messages().size(), 1u);
    const Bytes written = ReadFile(card);
    ASSERT_EQ(written.size(), 8192u);
    EXPECT_EQ(written[15], 0x01);

    // Taking the same file out and putting it in again makes the window identify the card anew,
    // now from the bytes the format wrote.
    sim.RemoveCard(Slot::A);
    Tick();
    sim.InsertCard(Slot::A, card.string());
    Tick();
    EXPECT_EQ(Text("lblCardInfo"), "Log Data Card found. Card contains 0 records");
}

TEST_F(UploadWindow, StatisticsCardIsFormattedAndIdentified)
{
    WriteFile(dir / "program/ucd_1298.e23", Bytes(3000, 0x31));
    station.payloads.ucd_1298 = dir / "program/ucd_1298.e23";
    const std::filesystem::path card = Insert(Slot::A, {}, "card");
    Tick();
    RunAction("bttnFormatForStats");
    EXPECT_EQ(Text("lblStats"), "Transfer complete");
    EXPECT_EQ(window->findChild<QComboBox*>(QStringLiteral("cmbValType1"))->currentText(), "TK480");
    EXPECT_TRUE(window->findChild<QAbstractButton*>(QStringLiteral("bttnFormatForStats"))->isEnabled());
    // 24576 bytes are 192 blocks of 128, three times the 64 blocks of a log card.
    ASSERT_EQ(ReadFile(card).size(), 24576u);

    sim.RemoveCard(Slot::A);
    Tick();
    sim.InsertCard(Slot::A, card.string());
    Tick();
    EXPECT_EQ(Text("lblCardInfo"), "Statistics collection card found. Card contains 0 records");
}

TEST_F(UploadWindow, UploadOpensTheLogResultsAndRefusesASecondAction)
{
    Insert(Slot::A, cardmaker::MakeLogCard({3, 10}), "card");
    Tick();
    EXPECT_EQ(Text("lblCardInfo"), "Log Data Card found. Card contains 3 records");
    Click("bttnNav0");
    Click("optionSelect1"); // Upload Log Data
    Click("bttnNav0");
    ASSERT_EQ(CurrentPage(), 3);
    // The spy has to listen before the click, or an early end of the action would be missed.
    QSignalSpy finished(&worker, &ProgrammerWorker::actionFinished);
    Click("bttnUpload");
    Click("bttnFormatForStats"); // on another page, but a click all the same
    ASSERT_TRUE(finished.wait(20000));
    ASSERT_EQ(prompts.messages(),
              std::vector<std::string>{"Another card action is still running. Please wait until it has finished."});
    EXPECT_EQ(Text("lblupload"), "Records uploaded");
    EXPECT_EQ(station.logRecordSet.records.size(), 3u);
    // The buffer holds the three records alone, 3 * 1024 bytes; the file below also has the header
    // block in front and one block behind, which makes 5 * 1024.
    EXPECT_EQ(station.logRawRecords.fill, 3u * 1024u);
    EXPECT_EQ(station.wizard.state.DisplayType, 1);
    EXPECT_TRUE(window->findChild<QAbstractButton*>(QStringLiteral("bttnUpload"))->isEnabled());
    EXPECT_NE(window->findChild<frmLogResults*>(), nullptr);
    const Bytes recordFile = ReadFile(station.dataFolder / "tmpRecords.rec");
    EXPECT_EQ(recordFile.size(), 5u * 1024u);
    // The upload is kept under a name of its own as well, with the same bytes.
    std::vector<std::filesystem::path> kept;
    for (const auto& entry : std::filesystem::directory_iterator(station.dataFolder / "uploads"))
        kept.push_back(entry.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_NE(kept[0].filename().string().find("-log-"), std::string::npos) << kept[0];
    EXPECT_EQ(ReadFile(kept[0]), recordFile);
}

// Twelve writes on a ten-record card: the validator's indices meet again at 7, and the card holds ten
// records, oldest (record 8) first.
TEST_F(UploadWindow, FullRingCardIsOfferedAndUploadedOldestFirst)
{
    // Start index 5 and twelve writes on ten places: records 6 to 10 are filled, then 1 to 7, so 6
    // and 7 are written twice and the index ends at (5 + 12) mod 10 = 7. Record 8 is then the
    // oldest.
    const Bytes ring = cardmaker::MakeLogCard({12, 5, 10});
    Insert(Slot::A, ring, "card");
    Tick();
    // Equal indices are also what an empty card has, so the count must come from the wrapped
    // state: ten, not none.
    EXPECT_EQ(Text("lblCardInfo"), "Log Data Card found. Card contains 10 records");
    auto* upload = window->findChild<QAbstractButton*>(QStringLiteral("bttnUpload"));
    ASSERT_TRUE(upload->isEnabled());
    Click("bttnNav0");
    Click("optionSelect1"); // Upload Log Data
    Click("bttnNav0");
    ASSERT_EQ(CurrentPage(), 3);
    RunAction("bttnUpload");
    EXPECT_EQ(Text("lblupload"), "Records uploaded");
    ASSERT_EQ(station.logRawRecords.fill, 10u * 1024u);
    const std::vector<uint32_t> order = {8, 9, 10, 1, 2, 3, 4, 5, 6, 7};
    // The header takes the first 1024 bytes of the card, so record n starts at n * 1024, while the
    // buffer starts with the first record. Place 0 is compared with card bytes 8192 to 9215.
    for (std::size_t i = 0; i < order.size(); ++i)
        EXPECT_TRUE(std::equal(ring.begin() + order[i] * 1024, ring.begin() + (order[i] + 1) * 1024,
                               station.logRawRecords.bytes.begin() + i * 1024))
            << "place " << i << " should hold record " << order[i];
}

TEST_F(UploadWindow, ImportShowsTheSavedLogWithoutACard)
{
    Bytes saved = cardmaker::MakeLogCard({4});
    // Brought to six blocks, the length an upload of four records has: header, four records and
    // one block behind.
    saved.resize(6 * 1024, 0);
    WriteFile(dir / "saved.nrc", saved);
    // The answer to the file dialog is queued before the click that asks for it.
    prompts.paths.push_back((dir / "saved.nrc").string());
    Click("bttnOpenExisting");
    ASSERT_EQ(prompts.calls.size(), 1u);
    EXPECT_EQ(prompts.calls[0].title, "Open save raw data records");
    EXPECT_EQ(prompts.calls[0].text, "TK log Records *.nrc|*.nrc");
    EXPECT_TRUE(station.wizard.state.workingWithoutCard);
    EXPECT_EQ(station.wizard.state.lastPage, 3);
    EXPECT_TRUE(station.wizard.pageVisible(3));
    EXPECT_TRUE(window->findChild<QAbstractButton*>(QStringLiteral("bttnUpload"))->isHidden());
    EXPECT_TRUE(window->findChild<QAbstractButton*>(QStringLiteral("bttnNav0"))->isEnabled());
    EXPECT_EQ(station.logRecordSet.records.size(), 4u);
    EXPECT_NE(window->findChild<frmLogResults*>(), nullptr);
}

// The wait cursor of an import goes back and the import button comes on again, whether the file was
// refused or read.
TEST_F(UploadWindow, ImportLeavesNoWaitCursorBehind)
{
    Bytes saved = cardmaker::MakeLogCard({4});
    saved.resize(6 * 1024, 0);
    // The refused file comes first, while no records are loaded, and the good import after it runs
    // in the same window.
    const struct {
        const char* name;
        Bytes file;
        std::size_t records;
    } cases[] = {{"too short to hold a header", Bytes(10, 1), 0}, {"a saved log", saved, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir / "import.nrc", c.file);
        prompts.paths.push_back((dir / "import.nrc").string());
        Click("bttnOpenExisting");
        // Qt keeps override cursors on a stack; null means that each one set has been taken off
        // again.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_TRUE(window->findChild<QAbstractButton*>(QStringLiteral("bttnOpenExisting"))->isEnabled());
        EXPECT_EQ(station.logRecordSet.records.size(), c.records);
    }
}

// After an import has replaced the program-wide counters (and its results window, which has a list
// named like page 7's, was opened and closed), an upload reads the inserted card by its own header and
// empties page 7's interface list; the next tick finds nothing dangling.
TEST_F(UploadWindow, UploadAfterAnImportReadsTheCardItself)
{
    // Start index 10 puts the three records at places 11 to 13, which the comparison with the file
    // at the end relies on.
    card = cardmaker::MakeLogCard({3, 10});
    Insert(Slot::A, card, "card");
    Tick();
    ASSERT_EQ(Text("lblCardInfo"), "Log Data Card found. Card contains 3 records");
    auto* interfaces = window->control<QTreeWidget>(QStringLiteral("lv1"));
    ASSERT_NE(interfaces, nullptr);
    new QTreeWidgetItem(interfaces, QStringList{QStringLiteral("1"), QStringLiteral("ccTalk")});

    Bytes saved = cardmaker::MakeLogCard({4});
    saved.resize(6 * 1024, 0);
    WriteFile(dir / "saved.nrc", saved);
    prompts.paths.push_back((dir / "saved.nrc").string());
    Click("bttnOpenExisting");
    // The import has replaced the header of the inserted card, 3 records, by that of the file, 4
    // records. The upload below must bring back 3.
    ASSERT_EQ(station.cardLogHeader.recordCount, 4u);
    auto* imported = window->findChild<frmLogResults*>();
    ASSERT_NE(imported, nullptr);
    // The results window has a list named lv1 as well; the lookup must still give the one of page
    // 7.
    EXPECT_EQ(window->control(QStringLiteral("lv1")), interfaces);
    imported->close();
    // A deferred delete waits for the event loop, so it is sent by hand to have the results window
    // gone before the upload. The pointer imported must not be used after this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    RunAction("bttnUpload");
    EXPECT_EQ(station.logRecordSet.records.size(), 3u);
    EXPECT_EQ(station.cardLogHeader.recordCount, 3u);
    const Bytes file = ReadFile(station.dataFolder / "tmpRecords.rec");
    ASSERT_EQ(file.size(), 5u * 1024u);
    EXPECT_TRUE(std::equal(card.begin(), card.begin() + 1024, file.begin()));
    EXPECT_TRUE(std::equal(card.begin() + 11 * 1024, card.begin() + 14 * 1024, file.begin() + 1024));
    EXPECT_EQ(interfaces->topLevelItemCount(), 0);
    Tick();
}

// With a second card beside the identified one, every card action is refused with the status text
// and no byte goes to either card; with the slots right again the card is identified afresh.
TEST_F(UploadWindow, CardActionsWaitForOneIdentifiedCard)
{
    const std::filesystem::path first = Insert(Slot::A, {}, "card-a");
    Tick();
    ASSERT_EQ(Text("lblCardInfo"), "Blank Card Found");
    const std::filesystem::path second = Insert(Slot::Other, {}, "card-b");
    Tick();
    for (const char* action : {"bttnFormatLog", "bttnFormatForStats", "bttnUpload", "bttnUploadStats"}) {
        SCOPED_TRACE(action);
        prompts.calls.clear();
        Click(action);
        EXPECT_EQ(prompts.messages(), std::vector<std::string>{"Insert only one Memory card into A"});
        // The refusal comes at the click itself: no action is left running that could still write
        // to a card.
        EXPECT_FALSE(worker.actionRunning());
    }
    EXPECT_EQ(sim.CommandsReceived(kp7sim::CommandKind::Block), 0);
    EXPECT_TRUE(ReadFile(first).empty());
    EXPECT_TRUE(ReadFile(second).empty());

    sim.RemoveCard(Slot::Other);
    // One card in A again, and a different one, so the new text cannot be left from the blank
    // card.
    Insert(Slot::A, cardmaker::MakeLogCard({2}), "card-c");
    Tick();
    EXPECT_EQ(Text("lblCardInfo"), "Log Data Card found. Card contains 2 records");
}

} // namespace
} // namespace cw::test
