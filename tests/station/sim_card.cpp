/*
 * Runs each test between starting and stopping the simulated KP7, with the port closed at both
 * ends.
 */
#include "station/sim_card.h"

namespace cw::test {

void SimCard::SetUp()
{
    std::string why;
    ASSERT_TRUE(Start(&why)) << why;
    linkSync = [this] { return LinkResult(vlp.Command(makeCommand({0x11}))); };
    vlp.CloseComm();
}

void SimCard::TearDown()
{
    // Close the port while the simulator is still running.
    vlp.CloseComm();
    Stop();
}

std::filesystem::path SimCard::Insert(kp7sim::Slot slot, const std::vector<uint8_t>& card, const std::string& name)
{
    std::string why;
    EXPECT_TRUE(Kp7Sim::Insert(slot, card, name, &why)) << why;
    return dir / name;
}

} // namespace cw::test
