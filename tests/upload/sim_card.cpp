/*
 * Starts the simulated KP7 for a test and leads the link to it through a port map file named in
 * VLPLINK_PORTS. The map is written before the variable is set, and the link is closed before the
 * simulator stops.
 */
#include "upload/sim_card.h"

#include <cstdlib>

namespace cw::test {

void SimCard::SetUp()
{
    std::string why;
    ASSERT_TRUE(sim.Start(&why)) << why;
    const std::filesystem::path map = dir / "ports";
    ASSERT_TRUE(sim.WritePortMap(map.string(), kPort));
    ::setenv("VLPLINK_PORTS", map.c_str(), 1);
    vlp.CloseComm();
}

void SimCard::TearDown()
{
    vlp.CloseComm();
    sim.Stop();
}

// Using a name again overwrites the earlier image file.
std::filesystem::path SimCard::Insert(kp7sim::Slot slot, const std::vector<uint8_t>& card, const std::string& name)
{
    const std::filesystem::path path = dir / name;
    WriteFile(path, card);
    std::string why;
    EXPECT_TRUE(sim.InsertCard(slot, path.string(), &why)) << why;
    return path;
}

// Sends a command and compares the 16-bit result, low byte first, with the no-port code; any other
// result counts as open.
bool SimCard::PortOpen()
{
    const VlpRecord reply = vlp.Command(makeCommand({0x11}));
    return (reply.address[0] | reply.address[1] << 8) != VLP_RESULT_NO_PORT;
}

} // namespace cw::test
