// The port-kind query on the port map that VLPLINK_PORTS names.
#include "support/temp_folder.h"
#include "vlplink/link_internal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

TEST(QueryPortKind, DriverFamilyOfTheMappedPort)
{
    const cw::test::TempFolder dir;
    const auto file = dir / "ports";
    std::ofstream(file) << "COM3 /dev/ttyUSB0 ftdi_sio\n"
                           "COM7 /dev/pts/4 cdc_acm\n"
                           "COM9 /dev/ttyUSB1 cp210x\n"
                           "COM12 /dev/ttyS2 serial8250\n";
    ::setenv("VLPLINK_PORTS", file.c_str(), 1);
    struct Case {
        int port;
        int kind;
    };
    // cp210x and serial8250 share kind 2, and COM5, which the map does not name, gives 2 as well.
    // The value alone therefore cannot tell an unmapped port from a mapped one.
    for (const Case& c : {Case{3, 0}, Case{7, 1}, Case{9, 2}, Case{12, 2}, Case{5, 2}})
        EXPECT_EQ(vlp::QueryPortKind(c.port), c.kind) << "COM" << c.port;
    ::unsetenv("VLPLINK_PORTS");
}
