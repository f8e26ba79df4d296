/*
 * Formats cards in the simulated KP7 and checks the questions asked, the messages shown and the
 * bytes that reach the card. The work has two stages: a question and an image file built in the
 * data folder, then the transfer of that image. The second stage runs only if the first returned
 * an image, so a refusal or a failed build must leave the card untouched. Scripted prompts supply
 * the answers and record each call, and the progress object keeps the texts shown.
 */
#include "station/format_actions.h"
#include "station/sim_card.h"

#include <gtest/gtest.h>

namespace cw::test {
namespace {

using kp7sim::CommandKind;
using kp7sim::Fault;
using kp7sim::Slot;

// Joins the two stages of a format as one call, with the simulator's folder as the data folder.
class FormatActions : public SimCard {
protected:
    // The three flags select the format; with all of them false it is the hostless refill. The
    // initialisation file is named in each request but has to exist only for that format.
    FormatRequest Request(bool logData, bool init, bool packet)
    {
        return {logData, init, packet, {dir.path(), false, 86400}, dir / "ucd_1298_init_only.e23"};
    }

    bool Format(const FormatRequest& request)
    {
        const std::optional<std::filesystem::path> image = PrepareFormatCard(request, prompts);
        const FormatChoice& choice =
            ChooseFormat(request.formatLogData, request.formatInitialisation, request.formatPacketLog);
        // An empty image ends the call before anything is sent, whether the user refused or the
        // build failed.
        return image && WriteFormattedCard(*image, choice.successText, vlp, kPort, prompts, progress);
    }
};

TEST_F(FormatActions, EachFormatAsksItsQuestionAndReportsItsSuccess)
{
    // The initialisation case builds its image from this file and fails without it.
    WriteFile(dir / "ucd_1298_init_only.e23", Bytes(5000, 0x42));
    struct Case {
        bool logData, init;
        const char* question;
        const char* success;
        uint8_t cardClass;
        std::size_t area;
    };
    const Case cases[] = {
        {true, false,
         "This function will erase any data on this card and format for Audit Logging. Are you sure you want to "
         "continue",
         "Inserted card now formatted for data logging", 0x01, 8192},
        {false, true,
         "This function will erase any data on this card and format for initialisation. Are you sure you want to "
         "continue",
         "Inserted card now formatted for initialisation.", 0x80, 16384},
        {false, false,
         "This function will erase any data on this card and format for hostless refill mode. Are you sure you "
         "want to continue",
         "Inserted card now formatted for hostless refill mode.", 0x40, 8192},
    };
    for (const Case& c : cases) {
        const std::filesystem::path card = Insert(Slot::A, {}, "card");
        // The old calls are cleared so that calls[0] is the question of this case. No answer is
        // queued, and the prompts then act as if Yes had been chosen.
        prompts.calls.clear();
        ASSERT_TRUE(Format(Request(c.logData, c.init, false))) << c.success;
        ASSERT_EQ(prompts.calls.size(), 1u);
        EXPECT_EQ(prompts.calls[0].text, c.question);
        EXPECT_EQ(prompts.calls[0].icon, Icon::Question);
        EXPECT_EQ(prompts.calls[0].buttons, Buttons::YesNoCancel);
        EXPECT_EQ(prompts.calls[0].title, "Cardwright");
        EXPECT_EQ(progress.texts.back(), c.success);
        const Bytes written = ReadFile(card);
        ASSERT_EQ(written.size(), c.area);
        EXPECT_EQ(written[15], c.cardClass);
    }
}

// A card that holds records is asked about by the question that names them, in place of the format's
// own, with No as the default; anything but Yes leaves the card as it was.
TEST_F(FormatActions, RecordsOnTheCardAreNamedBeforeTheyAreErased)
{
    struct Case {
        CardRecords records;
        bool otherSlot;
        const char* question;
    };
    // One record needs its own wording, with has and it in place of have and them. The third case
    // checks that the question names the other slot.
    const Case cases[] = {
        {{"audit-log", 200}, false,
         "The card in slot A holds 200 audit-log records that have not been uploaded. Erase them and format the "
         "card?"},
        {{"packet-log", 1}, false,
         "The card in slot A holds 1 packet-log record that has not been uploaded. Erase it and format the card?"},
        {{"statistics", 4}, true,
         "The card in the other slot holds 4 statistics records that have not been uploaded. Erase them and format "
         "the card?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question);
        const Bytes before(8192, 0x5A);
        const std::filesystem::path card = Insert(Slot::A, before, "card");
        // The request is a plain log format, so only the records set below can change which
        // question is asked.
        FormatRequest request = Request(true, false, false);
        request.records = c.records;
        request.target.otherSlotCard = c.otherSlot;
        for (Answer answer : {Answer::No, Answer::Cancel}) {
            prompts.calls.clear();
            prompts.answers.push_back(answer);
            EXPECT_FALSE(Format(request));
            ASSERT_EQ(prompts.calls.size(), 1u);
            EXPECT_EQ(prompts.calls[0].text, c.question);
            EXPECT_EQ(prompts.calls[0].buttons, Buttons::YesNoCancelDefaultNo);
            EXPECT_EQ(ReadFile(card), before);
        }
        if (c.otherSlot)
            continue; // the simulated card sits in slot A
        prompts.calls.clear();
        // With no answer queued this run counts as Yes. A single message shows that the format's
        // own question does not follow the one about the records.
        EXPECT_TRUE(Format(request));
        EXPECT_EQ(prompts.messages().size(), 1u) << "asked once";
        EXPECT_EQ(ReadFile(card)[15], 0x01);
    }
    prompts.calls.clear();
    EXPECT_TRUE(ConfirmFormatStatsCard(prompts, {"audit-log", 7}, false));
    ASSERT_EQ(prompts.calls.size(), 1u);
    // Finding the text at position 0 means that the question starts with it; the rest is left
    // open.
    EXPECT_EQ(prompts.calls[0].text.rfind("The card in slot A holds 7 audit-log records", 0), 0u);
}

TEST_F(FormatActions, AnythingButYesLeavesTheCardAlone)
{
    for (Answer answer : {Answer::No, Answer::Cancel}) {
        prompts.answers.push_back(answer);
        EXPECT_FALSE(Format(Request(true, false, false)));
    }
    // A refusal comes before the build, so there is no image file, and the simulator has not
    // received a single command.
    EXPECT_FALSE(std::filesystem::exists(dir / "CardAuditFile.crd"));
    EXPECT_EQ(sim.CommandsReceived(), 0);
}

// An old image in the data folder is never written in place of one that could not be built.
TEST_F(FormatActions, FailedBuildSendsNoStaleImage)
{
    // The file has the name of the image that the build would write, and the initialisation file
    // is left out on purpose, so the build fails while an old image lies ready.
    WriteFile(dir / "CardFile.crd", Bytes(128 + 8192, 0x11));
    Insert(Slot::A, {}, "card");
    EXPECT_FALSE(Format(Request(false, true, false)));
    // The first call is the format's question, the second the warning, which has to name the file
    // that could not be used.
    ASSERT_EQ(prompts.calls.size(), 2u);
    EXPECT_EQ(prompts.calls[1].text.rfind("The card image could not be built, so the card was not changed: ", 0), 0u);
    EXPECT_NE(prompts.calls[1].text.find("ucd_1298_init_only.e23"), std::string::npos);
    EXPECT_EQ(prompts.calls[1].icon, Icon::Warning);
    EXPECT_EQ(sim.CommandsReceived(), 0);
}

TEST_F(FormatActions, TransferFailureAddsItsOwnMessage)
{
    Insert(Slot::A, {}, "card");
    // The simulator answers a data block with F5, so the failure comes during the transfer, after
    // the question and the build have succeeded.
    sim.InjectFault(Fault::ReplyCode, 1, CommandKind::Block, 0xF5);
    EXPECT_FALSE(Format(Request(true, false, true)));
    // Three calls in order: the question, the message of the transfer with the reply code, and the
    // message of the format itself.
    ASSERT_EQ(prompts.calls.size(), 3u);
    EXPECT_EQ(prompts.calls[1].text, "Bad reply to block data F5");
    EXPECT_EQ(prompts.calls[2].text, "Error transferring data to KP7 Card");
    EXPECT_EQ(prompts.calls[2].icon, Icon::Warning);
}

TEST_F(FormatActions, StatsCardCarriesTheCardNumberOfThePin)
{
    WriteFile(dir / "ucd_1298.e23", Bytes(20000, 0x24));
    const std::filesystem::path card = Insert(Slot::A, {}, "card");
    EXPECT_TRUE(ConfirmFormatStatsCard(prompts));
    EXPECT_EQ(prompts.calls[0].text,
              "This will erase all data on this card and format for stats collection. Are you sure you want to "
              "proceed?");
    // The test uses the real seal library from the folder in CW_BIN_DIR, which must be set,
    // because a string cannot be built from a null pointer.
    CardSeal seal(std::string(std::getenv("CW_BIN_DIR")) + "/libcardseal.so");
    // The type is passed by reference and replaced during the build: QB70 goes in and TK480 comes
    // out.
    std::string validatorType = "QB70";
    const std::optional<std::filesystem::path> image = BuildStatsCardImage(
        {{dir.path(), false, 86400}, dir / "ucd_1298.e23", {true, "1234"}}, validatorType,
        [&seal](uint8_t* block) { return seal.CreateCardNumber(block); }, prompts);
    ASSERT_TRUE(image);
    EXPECT_EQ(validatorType, "TK480");
    // Without a success text of its own, the write ends with the general Transfer complete.
    ASSERT_TRUE(WriteFormattedCard(*image, nullptr, vlp, kPort, prompts, progress));
    EXPECT_EQ(progress.texts.back(), "Transfer complete");
    // The PIN is padded with zero bytes to 16, and the seal turns the block into the card number
    // in place. The same steps here give the value expected at bytes 32 to 47 of the card.
    uint8_t number[16] = {'1', '2', '3', '4'};
    ASSERT_EQ(seal.CreateCardNumber(number), 1);
    const Bytes written = ReadFile(card);
    ASSERT_EQ(written.size(), 24576u);
    EXPECT_EQ(Bytes(written.begin() + 32, written.begin() + 48), Bytes(number, number + 16));
    // Without this check a seal that produced only zeros would match an empty field on the card
    // and pass.
    EXPECT_NE(Bytes(number, number + 16), Bytes(16, 0));
}

} // namespace
} // namespace cw::test
