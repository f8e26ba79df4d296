// The update pages of the main window (offscreen) against the simulated KP7: a dataset update card from
// page 5 to page 9, an option card from page 8, and the SD update file from page 0 through page 10.
#include "cards/card_image.h"
#include "support/update_window.h"

#include <gtest/gtest.h>

namespace cw::test {
namespace {

using kp7sim::Slot;

// The helpers check a finished card from two sides: one reads the image file the window left in
// the data folder, the other makes the window identify the card afresh, so a test need not rely on
// what the window said while writing.
class UpdateWindow : public UpdateCodesWindow {
protected:
    // The card area of the image the window built.
    Bytes BuiltArea()
    {
        const Bytes image = ReadFile(station.dataFolder / kCardFileName);
        // A file shorter than the image header gives an empty area; adding the header size to
        // begin() would otherwise run past the end.
        return image.size() < kImageHeaderSize ? Bytes() : Bytes(image.begin() + kImageHeaderSize, image.end());
    }
    std::string Reidentify(const std::filesystem::path& card)
    {
        // The Tick between removal and insertion gives the window a turn with the slot empty, so
        // the label read at the end belongs to the new insertion.
        sim.RemoveCard(Slot::A);
        Tick();
        sim.InsertCard(Slot::A, card.string());
        Tick();
        return Text("lblCardInfo");
    }
};

TEST_F(UpdateWindow, DatasetUpdateCardFromPageFiveToNine)
{
    const std::filesystem::path card = Insert(Slot::A, {}, "card");
    Tick();
    Next();
    ChooseFunction("Format for dataset update card");
    Next();
    ASSERT_EQ(CurrentPage(), 5);
    // The path is queued before the click, because the prompt is answered while the click is still
    // being handled.
    prompts.paths.push_back((dir / "eur.bv1").string());
    Click("bttnLoadDataset");
    EXPECT_EQ(Text("lblDataset"), "Dataset: EUR24001");
    for (int page : {6, 7, 8, 9}) {
        Next();
        ASSERT_EQ(CurrentPage(), page);
    }
    EXPECT_EQ(Button(QStringLiteral("bttnUpdateCard"))->text(), "&Update Card");
    RunAction("bttnUpdateCard");
    EXPECT_EQ(Text("Label1"), "Transfer complete");
    EXPECT_TRUE(Button(QStringLiteral("bttnUpdateCard"))->isEnabled());
    const Bytes area = BuiltArea();
    ASSERT_GT(area.size(), kWrittenHeaderSize);
    const Bytes onCard = ReadFile(card);
    // The card may be longer than the image, so only its first area.size() bytes are compared;
    // this check keeps that range inside onCard.
    ASSERT_GE(onCard.size(), area.size());
    EXPECT_EQ(Bytes(onCard.begin(), onCard.begin() + static_cast<std::ptrdiff_t>(area.size())), area);
    // Drawn on the pages but not edited, the dataset goes to the card as the file has it.
    const cardmaker::DatasetFileOptions demo;
    const Bytes dataset = cardmaker::MakeDataset(demo.dataset, demo.seed);
    // The search accepts the dataset at any offset, but only as one unbroken run, so a single
    // changed byte fails the test.
    EXPECT_NE(std::search(area.begin(), area.end(), dataset.begin(), dataset.end()), area.end());
    EXPECT_EQ(Reidentify(card), "Update Card found");
}

TEST_F(UpdateWindow, OptionCardFromPageEight)
{
    const std::filesystem::path card = Insert(Slot::A, {}, "card");
    Tick();
    Next();
    ChooseFunction("Format for option update card");
    Next();
    ASSERT_EQ(CurrentPage(), 8);
    Click("optMachine1");
    RunAction("bttnCreateOptions");
    EXPECT_EQ(Text("lblOptionUpdate"), "Transfer complete");
    const Bytes area = BuiltArea();
    ASSERT_EQ(std::string(area.begin(), area.begin() + 14), "37235 KRV CARD");
    EXPECT_EQ(Reidentify(card), "Option Update Card found");
}

TEST_F(UpdateWindow, MissingUpdateCodeFileIsToldAndTheButtonComesBack)
{
    std::filesystem::remove(dir / "program" / "ucd_1298_init.e23");
    // The known fill of 0x44 lets the last check show whether any byte of the card was changed.
    const std::filesystem::path card = Insert(Slot::A, Bytes(64, 0x44), "card");
    Tick();
    Next();
    ChooseFunction("Format for dataset update card");
    Next();
    prompts.paths.push_back((dir / "eur.bv1").string());
    Click("bttnLoadDataset");
    // Four steps lead from page 5, where the dataset is loaded, to page 9.
    for (int i = 0; i < 4; ++i)
        Next();
    ASSERT_EQ(CurrentPage(), 9);
    // The answers are used in order: Ok closes the error message, then No declines the folder
    // question. That makes the two messages counted below.
    prompts.answers.push_back(Answer::Ok);
    prompts.answers.push_back(Answer::No); // no folder chosen for the update-code files
    Click("bttnUpdateCard");
    const std::vector<std::string> messages = prompts.messages();
    ASSERT_EQ(messages.size(), 2u);
    // With a start position of 0, rfind can match only at index 0, so this tests that the message
    // begins with the text; the reason is looked for separately.
    EXPECT_EQ(messages[0].rfind("Cannot save configuration file " + (station.dataFolder / kCardFileName).string(), 0), 0u);
    EXPECT_NE(messages[0].find("ucd_1298_init.e23 was not found"), std::string::npos);
    EXPECT_TRUE(Button(QStringLiteral("bttnUpdateCard"))->isEnabled());
    EXPECT_EQ(ReadFile(card), Bytes(64, 0x44));
}

TEST_F(UpdateWindow, SdUpdateFilesFromPageZeroThroughPageTen)
{
    Click("Command1");
    ASSERT_EQ(CurrentPage(), 10);
    EXPECT_FALSE(Button(QStringLiteral("bttnNav0"))->isEnabled());
    Click("optSdUpdate2"); // smart update for the TK480ST
    // The smart update takes no dataset, so Next goes from page 10 straight to page 9.
    Next();
    ASSERT_EQ(CurrentPage(), 9);
    EXPECT_EQ(Button(QStringLiteral("bttnUpdateCard"))->text(), "&Save Update File");
    std::filesystem::create_directory(dir / "sd");
    prompts.paths.push_back((dir / "sd").string());
    Click("bttnUpdateCard");
    EXPECT_EQ(prompts.messages().back(), "Update file saved.\n" + (dir / "sd" / "updateST.tk2").string());
    Bytes smart = cardmaker::MakeUpdateCode("ucd_sd_12988_smt_ST.e23");
    // The padding works in place and must come before the size check, which expects the header
    // plus the padded code.
    PadUpdateCode(smart);
    EXPECT_EQ(ReadFile(dir / "sd" / "updateST.tk2").size(), kWrittenHeaderSize + smart.size());
    EXPECT_FALSE(station.wizard.state.workingWithoutCard);

    // The standard update goes through the dataset pages.
    Click("Command1");
    Click("optSdUpdate0");
    Next();
    LoadDatasetAndGoToWritePage();
    EXPECT_EQ(Text("lblDataset"), "Dataset: EUR24001 (for the TK480; saves update.tk2)");
    prompts.paths.push_back((dir / "sd").string());
    Click("bttnUpdateCard");
    EXPECT_EQ(prompts.messages().back(), "Update file saved.\n" + (dir / "sd" / "update.tk2").string());
    const Bytes file = ReadFile(dir / "sd" / "update.tk2");
    // Checked before the reads by index below, so an empty or cut-off file stops the test here.
    ASSERT_GT(file.size(), kWrittenHeaderSize);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 14), "17235 KRV CARD");
    // Two lengths are read from the header as three bytes each, lowest first: 0x00, 0x10, 0x02
    // would give 0x021000, or 135168. The parentheses are needed because + binds tighter than |.
    // Header, both lengths and the update set's image length must add up to the whole file, with
    // nothing left over.
    EXPECT_EQ(file.size(), kWrittenHeaderSize + (file[17] | file[18] << 8 | file[19] << 16) +
                               (file[85] | file[86] << 8 | file[87] << 16) + station.updateSet.imageLength);
}

} // namespace
} // namespace cw::test
