/*
 * Runs TransferDataToDevice against the simulated KP7 and checks what reaches the card, what the
 * user is told and whether the port is released. The CardTransfer tests build a log image, may
 * inject a fault and run the transfer; the commands the simulator counted, the prompts and the
 * recorded progress then show how far it got. The SlowLink test needs no simulator and feeds block
 * times to the guard directly.
 */
#include "cards/card_formats.h"
#include "station/transfer.h"
#include "station/sim_card.h"
#include "vlplink/portmap/slow_link.h"

#include <gtest/gtest.h>

namespace cw::test {
namespace {

using kp7sim::CommandKind;
using kp7sim::Fault;
using kp7sim::Slot;

class CardTransfer : public SimCard {
protected:
    // Each call builds the image afresh at the same path, so a test that cuts the file short gets
    // a whole one from the next call.
    std::filesystem::path LogImageFile(bool otherSlot)
    {
        EXPECT_TRUE(BuildLogImage({dir.path(), otherSlot, 86400}, true, false));
        return dir / "CardAuditFile.crd";
    }

    bool Run(const std::filesystem::path& image, int port = kPort)
    {
        return TransferDataToDevice(image, vlp, port, prompts, progress);
    }

    // The ASSERT leaves only this helper, not the calling test, and keeps calls[0] from being read
    // when nothing was told. A test that expects a second message must clear prompts.calls first.
    void ExpectOnlyMessage(const std::string& text, Icon icon, const std::string& title = "Cardwright")
    {
        ASSERT_EQ(prompts.calls.size(), 1u) << (prompts.calls.empty() ? "" : prompts.calls[0].text);
        EXPECT_EQ(prompts.calls[0].text, text);
        EXPECT_EQ(prompts.calls[0].icon, icon);
        EXPECT_EQ(prompts.calls[0].title, title);
    }
};

// The card area lands on the card of the slot that image byte 17 names, from card offset 0, byte for byte.
TEST_F(CardTransfer, CardAreaLandsOnTheCardByteForByte)
{
    for (bool otherSlot : {false, true}) {
        // On the second pass the first card is still in slot A, so the transfer has to take the
        // slot from the image and not from the one card it finds.
        const std::filesystem::path card = Insert(otherSlot ? Slot::Other : Slot::A, {}, "card" + std::to_string(otherSlot));
        progress = {};
        const std::filesystem::path image = LogImageFile(otherSlot);
        ASSERT_TRUE(Run(image));
        const Bytes file = ReadFile(image);
        EXPECT_EQ(ReadFile(card), Bytes(file.begin() + 128, file.end()));
        EXPECT_TRUE(prompts.calls.empty());
        EXPECT_TRUE(PortReleased());
    }
    // Each write: the 64 blocks with the magic erased, then the 8 blocks of the header block with it.
    EXPECT_EQ(sim.CommandsReceived(CommandKind::Block), 2 * (64 + 8));
    // One program and one header command belong to each of the two stages, so two writes make 2 *
    // 2.
    EXPECT_EQ(sim.CommandsReceived(CommandKind::Program), 4);
    EXPECT_EQ(sim.CommandsReceived(CommandKind::Header), 4);
}

TEST_F(CardTransfer, ProgressCountsBlocksFromZero)
{
    Insert(Slot::A, {}, "card");
    ASSERT_TRUE(Run(LogImageFile(false)));
    EXPECT_TRUE(progress.shown);
    EXPECT_EQ(progress.minimum, 0);
    EXPECT_EQ(progress.maximum, 63);
    // 64 block texts and the closing one; the 8 blocks of the second stage report no text of their
    // own.
    ASSERT_EQ(progress.texts.size(), 65u);
    EXPECT_EQ(progress.texts.front(), "Block 0 of 64");
    EXPECT_EQ(progress.texts[63], "Block 63 of 64");
    EXPECT_EQ(progress.texts.back(), "Transfer complete");
    // The values run one place behind the texts: entry 63 of the texts names block 63, the same
    // entry of the values holds 62.
    EXPECT_EQ(progress.values[63], 62);
    EXPECT_EQ(progress.values.back(), 0);
}

// A stop request ends the transfer before the next block, without a message, with the port closed.
TEST_F(CardTransfer, StopRequestEndsTheTransferBeforeTheNextBlock)
{
    Insert(Slot::A, {}, "card");
    // The stop is set while block 5 is being announced. That block still goes out, which makes six
    // with blocks 0 to 5, and the request is seen before block 6.
    progress.at["Block 5 of 64"] = [&] { progress.stop = true; };
    EXPECT_FALSE(Run(LogImageFile(false)));
    EXPECT_EQ(sim.CommandsReceived(CommandKind::Block), 6);
    EXPECT_EQ(progress.texts.back(), "Block 5 of 64");
    EXPECT_TRUE(prompts.calls.empty());
    EXPECT_TRUE(PortReleased());
}

TEST_F(CardTransfer, BadBlockReplyStopsWithItsStatusAndClosesThePort)
{
    Insert(Slot::A, {}, "card");
    sim.InjectFault(Fault::ReplyCode, 1, CommandKind::Block, 0xF3);
    EXPECT_FALSE(Run(LogImageFile(false)));
    ExpectOnlyMessage("Bad reply to block data F3", Icon::Error);
    EXPECT_EQ(sim.CommandsReceived(CommandKind::Block), 1);
    EXPECT_TRUE(PortReleased());
}

TEST_F(CardTransfer, BadHeaderReplyShowsItsStatus)
{
    Insert(Slot::A, {}, "card");
    sim.InjectFault(Fault::ReplyCode, 1, CommandKind::Header, 0xF4);
    EXPECT_FALSE(Run(LogImageFile(false)));
    ExpectOnlyMessage("Bad reply to header data F4", Icon::Error);
    EXPECT_EQ(sim.CommandsReceived(CommandKind::Block), 0);
    EXPECT_TRUE(PortReleased());
}

// Five seconds and one re-send: a block that is never answered costs ten seconds and shows the fill byte.
TEST_F(CardTransfer, UnansweredBlockShowsTheFillByte)
{
    Insert(Slot::A, {}, "card");
    // Two replies are dropped because the block and its re-send both have to go unanswered.
    sim.InjectFault(Fault::NoReply, 2, CommandKind::Block);
    EXPECT_FALSE(Run(LogImageFile(false)));
    ExpectOnlyMessage("Bad reply to block data CC", Icon::Error);
    EXPECT_TRUE(PortReleased());
}

// A short image is refused after the first SYNC, before the card is touched, and the port is closed.
TEST_F(CardTransfer, ShortImageFileWritesNothing)
{
    const std::filesystem::path card = Insert(Slot::A, Bytes(100, 0x5A), "card");
    // Three bytes, one byte short of the header, and one block short of the whole: 128 + 63 * 128
    // = 8192 where 128 + 64 * 128 = 8320 are needed.
    for (std::size_t size : {3u, 127u, 128u + 63u * 128u}) {
        const std::filesystem::path image = LogImageFile(false);
        Bytes bytes = ReadFile(image);
        bytes.resize(size);
        WriteFile(image, bytes);
        prompts.calls.clear();
        EXPECT_FALSE(Run(image)) << size;
        ExpectOnlyMessage("Error transfering data to device", Icon::Warning);
        EXPECT_TRUE(PortReleased());
    }
    EXPECT_EQ(sim.CommandsReceived(CommandKind::Sync), 3);
    EXPECT_EQ(sim.CommandsReceived(CommandKind::Program), 0);
    EXPECT_EQ(ReadFile(card), Bytes(100, 0x5A));
}

// The message names the file and why; a folder in the image's place is refused without being read.
TEST_F(CardTransfer, MissingImageFileOpensNothing)
{
    EXPECT_FALSE(Run(dir / "absent.crd"));
    ExpectOnlyMessage("Error transfering data to device\n" + (dir / "absent.crd").string() + ": No such file or directory",
                      Icon::Warning);
    prompts.calls.clear();
    std::filesystem::create_directory(dir / "folder.crd");
    EXPECT_FALSE(Run(dir / "folder.crd"));
    ExpectOnlyMessage("Error transfering data to device\n" + (dir / "folder.crd").string() + " is not a regular file",
                      Icon::Warning);
    // Not even a SYNC is sent: a missing file or a folder is refused before the port is used, a
    // short file only after it.
    EXPECT_EQ(sim.CommandsReceived(), 0);
}

// Block times in milliseconds and whether the write is stopped after the last of them, with what text.
TEST(SlowLink, TwentySlowBlocksInARowStopTheWrite)
{
    const auto times = [](std::initializer_list<std::pair<int, long>> runs) {
        std::vector<long> out;
        for (const auto& [count, ms] : runs)
            out.insert(out.end(), static_cast<std::size_t>(count), ms);
        return out;
    };
    // The average covers the slow run alone: ten blocks of 1500 ms and ten of 2500 ms give 2000
    // ms, told as 2.0 s, without the five fast ones before them. A block of exactly 1000 ms is not
    // slow.
    const struct {
        const char* what;
        std::vector<long> blocks;
        std::string stop;  // empty: the write goes on
    } cases[] = {
        {"every reply 3 s late", times({{20, 3000}}),
         "The KP7 answers too slowly (3.0 s a block); the card write was stopped."},
        {"nineteen slow blocks are not yet enough", times({{19, 3000}}), ""},
        {"one fast block starts the count again", times({{19, 3000}, {1, 20}, {19, 3000}}), ""},
        {"a pace at the bound is no fault", times({{500, 1000}}), ""},
        {"the average of the slow run is told", times({{5, 20}, {10, 1500}, {10, 2500}}),
         "The KP7 answers too slowly (2.0 s a block); the card write was stopped."},
        {"single resends on a healthy link", times({{50, 30}, {1, 5200}, {50, 30}, {1, 5200}}), ""},
    };
    for (const auto& c : cases) {
        // A new guard for each case, since it carries the run of slow blocks from call to call.
        vlp::SlowLinkGuard guard;
        std::string stop;
        std::size_t stoppedAt = 0;
        for (std::size_t i = 0; i < c.blocks.size() && stop.empty(); ++i) {
            if (guard.BlockTook(c.blocks[i]))
                stop = tooSlowMessage(guard.SlowPaceMs());
            stoppedAt = i + 1;
        }
        EXPECT_EQ(stop, c.stop) << c.what;
        if (!c.stop.empty())
            EXPECT_EQ(stoppedAt, c.blocks.size()) << c.what;
    }
}

TEST_F(CardTransfer, PortThatDoesNotOpenIsToldThenTheSyncFails)
{
    EXPECT_FALSE(Run(LogImageFile(false), 8));
    // Opening the port and the SYNC that follows each tell their own failure, so there are two
    // messages in this order.
    ASSERT_EQ(prompts.calls.size(), 2u);
    EXPECT_EQ(prompts.calls[0].text, "cannot open port 8");
    EXPECT_EQ(prompts.calls[0].title, "cardwright");
    EXPECT_EQ(prompts.calls[0].icon, Icon::None);
    EXPECT_EQ(prompts.calls[1].text, "No reply from validator");
    EXPECT_EQ(prompts.calls[1].icon, Icon::Error);
}

TEST_F(CardTransfer, UnansweredProgramCommandIsTold)
{
    Insert(Slot::A, {}, "card");
    // The programmer does answer here, with status F1, and the message leaves the status out,
    // unlike those for block and header data.
    sim.InjectFault(Fault::ReplyCode, 1, CommandKind::Program, 0xF1);
    EXPECT_FALSE(Run(LogImageFile(false)));
    ExpectOnlyMessage("No reply to program command", Icon::Error);
    EXPECT_TRUE(PortReleased());
}

} // namespace
} // namespace cw::test
