// The main window (offscreen) against the simulated KP7 around the card it shows: records on a card are
// never written over without a question that names them, the card is read again after every write, the
// update pages keep their file across a change of card, and the pages show no result of an earlier visit.
#include "card_maker.h"
#include "support/update_window.h"

#include <QLabel>
#include <QProgressBar>
#include <QTest>

#include <gtest/gtest.h>

namespace cw::test {
namespace {

using kp7sim::Slot;

class CardTruthWindow : public UpdateCodesWindow {
protected:
    std::string CheckedFunction()
    {
        for (int i = 0; i < functionButtonCount; ++i) {
            QAbstractButton* option = FunctionButton(i);
            if (option && option->isChecked() && !option->isHidden())
                return option->text().toStdString();
        }
        return {};
    }
    std::vector<std::string> OfferedFunctions()
    {
        std::vector<std::string> offered;
        for (int i = 0; i < functionButtonCount; ++i) {
            QAbstractButton* option = FunctionButton(i);
            if (option && !option->isHidden())
                offered.push_back(option->text().toStdString());
        }
        return offered;
    }
    // Lets the worker finish what the window posted (the identification after a write, a check).
    void Settle()
    {
        QTest::qWait(20);
        EXPECT_TRUE(QTest::qWaitFor([this] { return !worker.busy(); }, 10000));
    }
    std::filesystem::path InsertLogCard(int records)
    {
        cardmaker::LogCardOptions options;
        options.records = records;
        return Insert(Slot::A, cardmaker::MakeLogCard(options), "card");
    }
    // Page 1 to page 9 of the dataset update card with the demo dataset loaded.
    void ToWritePageWithDataset()
    {
        ChooseFunction("Format for dataset update card");
        Next();
        LoadDatasetAndGoToWritePage();
    }
};

const std::string kRecordsQuestion =
    "The card in slot A holds 200 audit-log records that have not been uploaded. Erase them and ";

// Every write onto a card with records asks once, names them, and defaults to No; No leaves the card.
TEST_F(CardTruthWindow, EveryWriteOntoACardWithRecordsAsksFirst)
{
    struct Case {
        const char* function;
        const char* button;
        const char* action;
    };
    const Case cases[] = {
        {"Format for log data", "bttnFormatLog", "format the card?"},
        {"Format for hostless refill", "bttnFormatLog", "format the card?"},
        {"Format for statistics collection card", "bttnFormatForStats", "format the card?"},
        {"Format for option update card", "bttnCreateOptions", "write the option update card?"},
        {"Format for dataset update card", "bttnUpdateCard", "write the update card?"},
    };
    const std::filesystem::path card = InsertLogCard(200);
    const Bytes before = ReadFile(card);
    Tick();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        ChooseFunction(c.function);
        if (std::string(c.button) == "bttnUpdateCard")
            ToWritePageWithDataset();
        else
            Next();
        prompts.calls.clear();
        prompts.answers.push_back(Answer::No);
        Click(c.button);
        ASSERT_EQ(prompts.messages().size(), 1u);
        EXPECT_EQ(prompts.calls[0].text, kRecordsQuestion + c.action);
        EXPECT_EQ(prompts.calls[0].buttons, Buttons::YesNoCancelDefaultNo);
        EXPECT_FALSE(worker.actionRunning());
        EXPECT_EQ(ReadFile(card), before);
        while (CurrentPage() != 1)
            Prev();
    }
}

// Yes formats, asked once; then the card is read again, so page 0 and page 1 tell what is on it now.
TEST_F(CardTruthWindow, AfterAFormatTheCardIsIdentifiedAgain)
{
    InsertLogCard(200);
    Tick();
    EXPECT_EQ(Text("lblCardInfo"), "Log Data Card found. Card contains 200 records");
    Next();
    EXPECT_EQ(CheckedFunction(), "Upload Log Data") << "a filled card offers its upload first";
    ChooseFunction("Format for log data");
    Next();
    ASSERT_EQ(CurrentPage(), 2);
    prompts.answers.push_back(Answer::Yes);
    RunAction("bttnFormatLog");
    ASSERT_EQ(prompts.messages().size(), 1u) << "one question only";
    Settle();
    EXPECT_EQ(Text("lblCardInfo"), "Log Data Card found. Card contains 0 records");
    EXPECT_EQ(CurrentPage(), 2);
    Prev();
    const std::vector<std::string> offered = OfferedFunctions();
    EXPECT_EQ(std::count(offered.begin(), offered.end(), "Upload Log Data"), 0);
    EXPECT_EQ(CheckedFunction(), "Format for log data");
}

// The SD update file stops the polling; going back to page 0 starts it again and reads the card that
// went in meanwhile.
TEST_F(CardTruthWindow, LeavingTheSdPagesRestartsThePollingAndReadsTheNewCard)
{
    Tick();
    EXPECT_EQ(Text("lblCardInsert"), "Insert a memory card into KP7..");
    Click("Command1");
    ASSERT_EQ(CurrentPage(), 10);
    EXPECT_FALSE(window->polling());
    InsertLogCard(5);
    Prev();
    ASSERT_EQ(CurrentPage(), 0);
    Settle();
    EXPECT_TRUE(window->polling());
    Tick();
    EXPECT_EQ(Text("lblCardInfo"), "Log Data Card found. Card contains 5 records");
    EXPECT_TRUE(Button(QStringLiteral("bttnNav0"))->isEnabled());
}

// A card changed on the update pages keeps the loaded dataset and the page; the new card is offered the
// same update.
TEST_F(CardTruthWindow, ChangingCardsOnTheUpdatePagesKeepsTheLoadedFile)
{
    Insert(Slot::A, {}, "card");
    Tick();
    Next();
    ToWritePageWithDataset();
    sim.RemoveCard(Slot::A);
    Tick();
    EXPECT_EQ(CurrentPage(), 9);
    EXPECT_FALSE(Button(QStringLiteral("bttnUpdateCard"))->isEnabled()) << "nothing to write to";
    EXPECT_TRUE(station.wizard.state.updateSetLoaded);

    const std::filesystem::path second = Insert(Slot::A, {}, "second");
    Tick();
    EXPECT_EQ(CurrentPage(), 9);
    EXPECT_TRUE(Button(QStringLiteral("bttnUpdateCard"))->isEnabled());
    EXPECT_EQ(CheckedFunction(), "Format for dataset update card");
    RunAction("bttnUpdateCard");
    EXPECT_EQ(Text("Label1"), "Transfer complete");
    const Bytes onCard = ReadFile(second);
    ASSERT_GE(onCard.size(), 14u);
    EXPECT_EQ(std::string(onCard.begin(), onCard.begin() + 14), "17235 KRV CARD");
    Settle();
    EXPECT_EQ(Text("lblCardInfo"), "Update Card found");
    EXPECT_EQ(CurrentPage(), 9) << "the next card of a batch gets the same update";
}

// A page shows its idle state when it is entered, not the result of its last action.
TEST_F(CardTruthWindow, PagesAreIdleWhenEntered)
{
    InsertLogCard(3);
    Tick();
    Next();
    ASSERT_EQ(CheckedFunction(), "Upload Log Data");
    Next();
    ASSERT_EQ(CurrentPage(), 3);
    RunAction("bttnUpload");
    EXPECT_EQ(Text("lblupload"), "Records uploaded");
    Prev();
    Next();
    ASSERT_EQ(CurrentPage(), 3);
    EXPECT_EQ(Text("lblupload"), "");
    EXPECT_EQ(window->findChild<QProgressBar*>(QStringLiteral("prgUpload"))->value(), 0);

}

// The packet-log format asks and answers in its own words, and its page does not keep the text of the
// format before it.
TEST_F(CardTruthWindow, PacketLogFormatSpeaksOfThePacketLog)
{
    Insert(Slot::A, {}, "card");
    Tick();
    Next();
    ChooseFunction("Format for log data");
    Next();
    RunAction("bttnFormatLog");
    EXPECT_EQ(Text("lblFormat"), "Inserted card now formatted for data logging");
    Settle();
    Prev();
    ChooseFunction("Format for VLP packet log (KP7 logger)");
    Next();
    ASSERT_EQ(CurrentPage(), 2);
    EXPECT_EQ(Text("lblFormat"), "");
    prompts.calls.clear();
    RunAction("bttnFormatLog");
    ASSERT_EQ(prompts.messages().size(), 1u);
    EXPECT_EQ(prompts.messages()[0], "This function will erase any data on this card and format for VLP packet "
                                     "logging (KP7 logger). Are you sure you want to continue");
    EXPECT_EQ(Text("lblFormat"), "Inserted card now formatted for packet logging");
}

} // namespace
} // namespace cw::test
