// A programmer that stops reading for a while and then works off what piled up: the command that timed
// out is answered after all, while the host already waits for its next command. That late reply must not
// be taken for the next command's; card bytes from the wrong address would pass for the right ones.
#include "station/kp7_fixture.h"

#include <chrono>
#include <thread>

namespace cw {
namespace {

using Slot = kp7sim::Slot;

CardBlock Filled(uint8_t value)
{
    CardBlock block;
    block.fill(value);
    return block;
}

class LateReply : public test::Kp7 {};

TEST_F(LateReply, AReplyToATimedOutReadIsNotTakenForTheNextRead)
{
    insert(Slot::A, {{0, test::writtenHeader(22)}, {1024, Filled(0x11)}, {2048, Filled(0x22)}}, "slot-a");
    Programmer kp7 = programmer();
    PortSession session = kp7.openAndSync(); // one second, no re-send
    ASSERT_TRUE(session.isOpen());
    sim.SetStalled(true);
    EXPECT_FALSE(kp7.ReadCardBlock(slotABase + 1024).has_value());
    // The programmer reads again once the next read has gone out: it answers both, the old one first.
    std::thread wake([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sim.SetStalled(false);
    });
    const std::optional<CardBlock> next = kp7.ReadCardBlock(slotABase + 2048);
    wake.join();
    if (next) {
        EXPECT_EQ(*next, Filled(0x22)) << "the bytes of the other address";
    }
    // Whatever the read above gave, the link is in step again.
    const std::optional<CardBlock> again = kp7.ReadCardBlock(slotABase + 2048);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(*again, Filled(0x22));
}

} // namespace
} // namespace cw
