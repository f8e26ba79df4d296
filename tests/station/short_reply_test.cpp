// A programmer reply that says OK but does not carry the bytes asked for: the status byte alone, where a
// memory read brings 128 bytes and MEM DATA its slot byte. Taking the rest of the reply record for data
// would hand fill bytes on as card memory or slot flags.
#include "station/kp7_fixture.h"

namespace cw {
namespace {

using Slot = kp7sim::Slot;

class ShortReply : public test::Kp7 {};

TEST_F(ShortReply, AnOkWithoutDataIsNoRead)
{
    CardBlock pattern;
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<uint8_t>(i * 5 + 1);
    insert(Slot::A, {{0, test::writtenHeader(22)}, {1024, pattern}}, "slot-a");
    Programmer kp7 = programmer();
    {
        PortSession session = kp7.openAndSync();
        ASSERT_TRUE(session.isOpen());
        sim.InjectFault(kp7sim::Fault::ReplyCode, 1, kp7sim::CommandKind::MemoryRead, 0xF0);
        const int before = sim.CommandsReceived(kp7sim::CommandKind::MemoryRead);
        EXPECT_FALSE(kp7.ReadCardBlock(slotABase + 1024).has_value());
        EXPECT_EQ(sim.CommandsReceived(kp7sim::CommandKind::MemoryRead) - before, 1) << "the read stops there";
        const std::optional<CardBlock> again = kp7.ReadCardBlock(slotABase + 1024);
        ASSERT_TRUE(again.has_value());
        EXPECT_EQ(*again, pattern);
    }
    sim.ClearFaults();

    sim.InjectFault(kp7sim::Fault::ReplyCode, 1, kp7sim::CommandKind::MemoryRead, 0xF0);
    const Identification id = kp7.IdentifyCard({1, 0});
    EXPECT_FALSE(id.ok) << "a header made of fill bytes is not identified";
    EXPECT_EQ(id.label, "Card could not be read");
    EXPECT_TRUE(PortReleased());
    EXPECT_EQ(kp7.IdentifyCard({1, 0}).label, "Initialisation Card found");
}

TEST_F(ShortReply, MemDataWithoutTheSlotByteFailsTheCheck)
{
    insertA(test::writtenHeader(22));
    sim.InjectFault(kp7sim::Fault::ReplyCode, 1, kp7sim::CommandKind::MemData, 0xF0);
    const CheckResult result = programmer().CheckProgrammer();
    EXPECT_FALSE(result.ok) << "no slot flags were read";
    ASSERT_EQ(prompts.calls.size(), 1u);
    EXPECT_EQ(prompts.calls[0].text, "No Ok response to MEM DATA command");
    EXPECT_TRUE(PortReleased());
    const CheckResult next = programmer().CheckProgrammer();
    EXPECT_TRUE(next.ok);
    EXPECT_EQ(next.cardSlots.slotACard, 1);
}

} // namespace
} // namespace cw
