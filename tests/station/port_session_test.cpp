// The port session against the simulated KP7: the port is held exactly as long as the session that
// opened it, and SYNC leaves the retry settings the reads after it rely on.
#include "station/kp7_fixture.h"
#include "station/port_session.h"

#include <optional>

namespace cw {
namespace {

class PortSession_ : public test::Kp7 {};

TEST_F(PortSession_, HoldsThePortUntilItEnds)
{
    {
        const PortSession session(vlp, kPort);
        EXPECT_TRUE(session.isOpen());
        EXPECT_FALSE(PortReleased());
    }
    EXPECT_TRUE(PortReleased());
    EXPECT_EQ(sim.CommandsReceived(), 0) << "opening sends nothing";
}

// Handed on, the session's port goes with it: the session it came from closes nothing.
TEST_F(PortSession_, AMovedSessionClosesOnlyInItsNewOwner)
{
    std::optional<PortSession> owner;
    {
        PortSession first(vlp, kPort);
        owner.emplace(std::move(first));
        EXPECT_FALSE(first.isOpen());
    }
    EXPECT_TRUE(owner->isOpen());
    EXPECT_FALSE(PortReleased());
    owner.reset();
    EXPECT_TRUE(PortReleased());
}

// Closed early, a session does not close again when it ends, which would take a later session's port.
TEST_F(PortSession_, AClosedSessionDoesNotCloseAgain)
{
    std::optional<PortSession> early(std::in_place, vlp, kPort);
    early->close();
    EXPECT_TRUE(PortReleased());
    const PortSession later(vlp, kPort);
    early.reset();
    EXPECT_FALSE(PortReleased());
}

TEST_F(PortSession_, APortThatDoesNotOpenSendsNothing)
{
    PortSession session(vlp, kPort + 1);
    EXPECT_FALSE(session.isOpen());
    EXPECT_FALSE(session.sync());
    EXPECT_EQ(sim.CommandsReceived(), 0);
    EXPECT_TRUE(PortReleased());
}

// An answered SYNC keeps one second and no re-send for the reads after it, so an unanswered read fails
// at once; an unanswered SYNC puts three re-sends back, so the same read is sent again and succeeds.
TEST_F(PortSession_, SyncLeavesTheRetrySettingsTheReadsNeed)
{
    insertA(CardBlock{});
    const struct {
        const char* name;
        bool syncAnswered;
        bool readSucceeds;
        int readsSent;
    } cases[] = {{"answered", true, false, 1}, {"unanswered", false, true, 8 + 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim.ClearFaults();
        if (!c.syncAnswered)
            sim.InjectFault(kp7sim::Fault::NoReply, 1, kp7sim::CommandKind::Sync);
        const int syncsBefore = sim.CommandsReceived(kp7sim::CommandKind::Sync);
        const int readsBefore = sim.CommandsReceived(kp7sim::CommandKind::MemoryRead);
        PortSession session(vlp, kPort);
        EXPECT_EQ(session.sync(), c.syncAnswered);
        EXPECT_TRUE(session.isOpen()) << "a failed SYNC leaves closing to the session";
        EXPECT_EQ(sim.CommandsReceived(kp7sim::CommandKind::Sync) - syncsBefore, 1) << "SYNC is never re-sent";
        sim.InjectFault(kp7sim::Fault::NoReply, 1, kp7sim::CommandKind::MemoryRead);
        EXPECT_EQ(programmer().ReadCardBlock(slotABase).has_value(), c.readSucceeds);
        EXPECT_EQ(sim.CommandsReceived(kp7sim::CommandKind::MemoryRead) - readsBefore, c.readsSent);
    }
}

} // namespace
} // namespace cw
