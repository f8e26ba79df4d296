/*
 * Feeds made-up pairs of device and port names to ListSerialPorts, and entries in its output form
 * to FindProgrammerPort, so no serial hardware is needed.
 */
#include "station/port_discovery.h"

#include <gtest/gtest.h>

namespace cw {
namespace {

TEST(PortDiscovery, SuffixesByDriverFamily)
{
    // The blank device name drops COM9. The lower-case usbser001 keeps COM8 but earns no suffix,
    // so COM7 is the one BV entry.
    const std::vector<SerialPortValue> values = {
        {"\\Device\\USBSER000", "COM7"}, {"\\Device\\slabser0", "COM3"}, {"\\Device\\VCP0", "COM4"},
        {"\\Device\\Serial0", "COM1"},   {"   ", "COM9"},                  {"\\device\\usbser001", "COM8"},
    };
    const std::vector<std::string> expected = {"COM7 (BV)", "COM3 (Hopper)", "COM4 (KP6)", "COM1", "COM8"};
    EXPECT_EQ(ListSerialPorts(values), expected);
    EXPECT_EQ(FindProgrammerPort(ListSerialPorts(values)), 7);
}

TEST(PortDiscovery, ProgrammerPortRules)
{
    // Zero means no BV entry. With BV on both 5 and 66 the answer is 66, and a lower-case suffix
    // counts too.
    const struct {
        std::vector<std::string> entries;
        int port;
    } cases[] = {
        {{}, 0},
        {{"COM4 (KP6)", "COM3 (Hopper)"}, 0},
        {{"COM12 (BV)"}, 12},
        {{"COM5 (BV)", "COM9", "COM66 (BV)"}, 66},
        {{"COM5 (bv)"}, 5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindProgrammerPort(c.entries), c.port);
}

TEST(PortDiscovery, MoreThanAHundredPortsAreAllKept)
{
    std::vector<SerialPortValue> values;
    // Just the last port gets the BV driver, so a list cut short would lose it.
    for (int i = 1; i <= 150; ++i)
        values.push_back({i == 150 ? "\\Device\\USBSER000" : "\\Device\\Serial" + std::to_string(i),
                          "COM" + std::to_string(i)});
    const std::vector<std::string> entries = ListSerialPorts(values);
    EXPECT_EQ(entries.size(), 150u);
    EXPECT_EQ(FindProgrammerPort(entries), 150);
}

} // namespace
} // namespace cw
