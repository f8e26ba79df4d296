/*
 * Runs the programmer's check, card identification and block read against the simulated KP7. A
 * test puts card blocks into the simulated slots or injects a fault into one kind of command,
 * makes the call on programmer(), and looks at the result, the messages recorded in prompts and
 * the commands counted by sim. The check and the identification open and close the port
 * themselves, so their tests also ask whether it is free again; the block read runs inside a
 * session that the caller has opened and synced. The last test needs no simulator, as the base
 * address follows from the slot flags alone.
 */
#include "station/kp7_fixture.h"

namespace cw {
namespace {

using test::logHeader;
using test::writtenHeader;
using Slot = kp7sim::Slot;

class Programmer_ : public test::Kp7 {};

TEST_F(Programmer_, CheckReadsTheSlotFlags)
{
    // Shows first that PortReleased() can tell a held port; the checks in the loop below would
    // mean nothing if it returned true regardless.
    ASSERT_EQ(vlp.OpenPort(kPort), 1);
    ASSERT_FALSE(PortReleased()) << "an open port is held exclusively";
    // The port opened by hand has to be given back before the loop, because CheckProgrammer opens
    // it for itself.
    vlp.CloseComm();
    const struct {
        bool a, other;
        int16_t slotA, otherSlot;
    } cases[] = {{false, false, 0, 0}, {true, false, 1, 0}, {true, true, 1, 1}, {false, true, 0, 1}};
    for (const auto& c : cases) {
        // Both slots start empty in each case, since a card left from the case before would still
        // set its flag.
        sim.RemoveCard(Slot::A);
        sim.RemoveCard(Slot::Other);
        if (c.a)
            insertA(CardBlock{});
        if (c.other)
            insertOther(CardBlock{});
        const CheckResult result = programmer().CheckProgrammer();
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(result.cardSlots.slotACard, c.slotA);
        EXPECT_EQ(result.cardSlots.otherSlotCard, c.otherSlot);
        EXPECT_TRUE(PortReleased());
    }
    EXPECT_TRUE(prompts.calls.empty());
}

TEST_F(Programmer_, FirmwareBelowOneOhThreeIsRefusedWithAMessage)
{
    // 102 stands for 1.02, one step below the 1.03 the message asks for. With 103 accepted further
    // down, the two values pin both sides of the limit.
    sim.SetFirmwareVersion(102);
    EXPECT_FALSE(programmer().CheckProgrammer().ok);
    ASSERT_EQ(prompts.calls.size(), 1u);
    const auto& box = prompts.calls[0];
    // With position 0, rfind can match only at the very start, so this is a starts-with test; the
    // text between this prefix and the number is left open.
    EXPECT_EQ(box.text.rfind("KP7 Firmware KP7", 0), 0u) << box.text;
    EXPECT_NE(box.text.find("102 does not support this function. Please update to >= 1.03"), std::string::npos)
        << box.text;
    EXPECT_EQ(box.title, "cardwright");
    EXPECT_EQ(box.icon, Icon::Warning);
    EXPECT_TRUE(PortReleased());

    sim.SetFirmwareVersion(103);
    EXPECT_TRUE(programmer().CheckProgrammer().ok);
    // Still the one message from version 102: the accepted version adds none.
    EXPECT_EQ(prompts.calls.size(), 1u);
}

TEST_F(Programmer_, MemDataWithoutOkIsReported)
{
    // The fault covers a single MEM DATA command, so the other commands of the check are answered
    // as usual.
    sim.InjectFault(kp7sim::Fault::ReplyCode, 1, kp7sim::CommandKind::MemData, 0xF3);
    EXPECT_FALSE(programmer().CheckProgrammer().ok);
    ASSERT_EQ(prompts.calls.size(), 1u);
    EXPECT_EQ(prompts.calls[0].text, "No Ok response to MEM DATA command");
    EXPECT_EQ(prompts.calls[0].title, "Cardwright");
    EXPECT_EQ(prompts.calls[0].icon, Icon::Warning);
    EXPECT_TRUE(PortReleased());
}

TEST_F(Programmer_, SilentProgrammerFailsQuietlyAndReleasesThePort)
{
    // One lost reply is enough here: a second SYNC would be answered, and the check would then
    // succeed.
    sim.InjectFault(kp7sim::Fault::NoReply, 1, kp7sim::CommandKind::Sync);
    EXPECT_FALSE(programmer().CheckProgrammer().ok);
    EXPECT_TRUE(prompts.calls.empty());
    EXPECT_TRUE(PortReleased());
    EXPECT_EQ(sim.CommandsReceived(kp7sim::CommandKind::Sync), 1) << "one send, no re-send";
}

// A card to identify and what is expected of it. The key in blocks is the byte offset on the card;
// the block at the highest offset is the header the identification has to return.
struct CardCase {
    const char* name;
    std::map<uint32_t, CardBlock> blocks;
    std::string label;
    FunctionList list;
    CounterSource counters;
};

TEST_F(Programmer_, IdentifiesEveryCardKind)
{
    CardBlock erased;
    erased.fill(0xFF);
    // A wrapped card reports its capacity of 8190, not the 40 in its other counters. A log card
    // without records gets the standard functions, yet its counters are still those of a log card.
    // The statistics card needs two headers: the one at 0 gives the kind, the one at 20480 (20
    // blocks of 1024) gives the count of 9.
    const CardCase cases[] = {
        {"blank", {{0, erased}}, "Blank Card Found", FunctionList::Standard, CounterSource::None},
        {"log, 5 records", {{0, logHeader(0x01, 0x1FFE, 0, 0, 5)}},
         "Log Data Card found. Card contains 5 records", FunctionList::Log, CounterSource::Log},
        {"packet log", {{0, logHeader(0x81, 8190, 0, 0, 3)}},
         "VLP/CCT packet Log Data Card found. Card contains 3 records", FunctionList::Log, CounterSource::Log},
        {"wrapped", {{0, logHeader(0x01, 8190, 1, 40, 40)}},
         "Log Data Card found. Card contains 8190 records", FunctionList::Log, CounterSource::Log},
        {"no records", {{0, logHeader(0x01, 8190, 0, 0, 0)}},
         "Log Data Card found. Card contains 0 records", FunctionList::Standard, CounterSource::Log},
        {"initialisation", {{0, writtenHeader(22)}}, "Initialisation Card found", FunctionList::Standard,
         CounterSource::None},
        {"update", {{0, writtenHeader(19)}}, "Update Card found", FunctionList::Standard, CounterSource::None},
        {"option update", {{0, writtenHeader(20)}}, "Option Update Card found", FunctionList::Standard,
         CounterSource::None},
        {"statistics", {{0, writtenHeader(21)}, {20480, logHeader(0x04, 8190, 0, 0, 9, "17235 KRV CARD")}},
         "Statistics collection card found. Card contains 9 records", FunctionList::Statistics,
         CounterSource::Statistics},
        {"hostless refill", {{0, logHeader(0x40, 8190, 0, 0, 0)}}, "Blank Card Found", FunctionList::Standard,
         CounterSource::None},
        {"other magic digits", {{0, logHeader(0x01, 8190, 0, 0, 5, "31415 KRV CARD")}},
         "Log Data Card found. Card contains 5 records", FunctionList::Log, CounterSource::Log},
    };
    for (const CardCase& c : cases) {
        SCOPED_TRACE(c.name);
        insert(Slot::A, c.blocks, "slot-a");
        const Identification id = programmer().IdentifyCard({1, 0});
        EXPECT_TRUE(id.ok);
        EXPECT_EQ(id.label, c.label);
        EXPECT_EQ(id.functions, functionCaptions(c.list));
        EXPECT_EQ(id.counters, c.counters);
        // std::map keeps its keys in ascending order, so rbegin() is the block at the highest
        // offset: 0 for a card with one block, 20480 for the statistics card.
        const CardBlock& expectedHeader = c.blocks.rbegin()->second;
        EXPECT_EQ(id.cardHeader, expectedHeader) << "the statistics card keeps its record-area header";
        EXPECT_TRUE(PortReleased());
    }
    EXPECT_TRUE(prompts.calls.empty());
}

TEST_F(Programmer_, ReadsTheOtherSlotWhenSlotAIsEmpty)
{
    insertOther(logHeader(0x01, 8190, 0, 0, 2));
    const Identification id = programmer().IdentifyCard({0, 1});
    EXPECT_EQ(id.label, "Log Data Card found. Card contains 2 records");
    // The card is still in the other slot; the flags handed in are what makes this call fail.
    EXPECT_FALSE(programmer().IdentifyCard({0, 0}).ok);
    EXPECT_TRUE(PortReleased());
}

TEST_F(Programmer_, UnansweredReadIsNotTakenForAHeader)
{
    insertA(logHeader(0x01, 8190, 0, 0, 5));
    // A single lost reply fails the read, because an answered SYNC leaves no re-send. The fault is
    // then used up, which is why the second IdentifyCard succeeds.
    sim.InjectFault(kp7sim::Fault::NoReply, 1, kp7sim::CommandKind::MemoryRead);
    const Identification id = programmer().IdentifyCard({1, 0});
    EXPECT_FALSE(id.ok);
    EXPECT_EQ(id.label, "Card could not be read");
    EXPECT_TRUE(id.functions.empty());
    EXPECT_TRUE(PortReleased());
    EXPECT_TRUE(programmer().IdentifyCard({1, 0}).ok) << "the next try reads the card";
}

TEST_F(Programmer_, ReadCardBlockReadsEightPartsInOrder)
{
    CardBlock pattern;
    // i * 7 alone repeats every 256 bytes, so parts 0 and 2 would be equal and a swap of them
    // would go unseen. Adding i / 128, the number of the part, sets them apart: byte 0 is 0, byte
    // 256 is 1792 + 2, which is 2 in eight bits.
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<uint8_t>(i * 7 + i / 128);
    insert(Slot::A, {{1024, pattern}}, "slot-a");
    Programmer kp7 = programmer();
    PortSession session = kp7.openAndSync();
    ASSERT_TRUE(session.isOpen());
    // Taken after the port is open and synced, so the difference below counts the reads of this
    // one block.
    const int before = sim.CommandsReceived(kp7sim::CommandKind::MemoryRead);
    const auto block = kp7.ReadCardBlock(slotABase + 1024);
    session.close();
    ASSERT_TRUE(block.has_value());
    EXPECT_EQ(*block, pattern);
    EXPECT_EQ(sim.CommandsReceived(kp7sim::CommandKind::MemoryRead) - before, 8);
    const std::vector<uint8_t> last = sim.LastCommand();
    // The block starts at card offset 1024 and its eighth part 7 * 128 = 896 further on; 1024 +
    // 896 = 1920 is 0x0780, the last two bytes here.
    const std::vector<uint8_t> expected = {0x30, 0x05, 0x15, 0x01, 0x01, 0x30, 0x07, 0x80};
    EXPECT_EQ(last, expected) << "the last part at address + 896, most significant byte first";
}

// Slot A is read whenever it holds a card, the other slot only without one in slot A, and neither
// without a card.
TEST(CardBase, FollowsTheSlotFlags)
{
    const struct {
        SlotFlags cards;
        std::optional<uint32_t> base;
    } cases[] = {{{1, 0}, slotABase}, {{1, 1}, slotABase}, {{0, 1}, otherSlotBase}, {{0, 0}, std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(cardBase(c.cards), c.base) << c.cards.slotACard << c.cards.otherSlotCard;
}

} // namespace
} // namespace cw
