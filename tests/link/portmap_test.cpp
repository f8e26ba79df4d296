/*
 * Checks how port entries come about from either of two sources: the text of a map file, or a scan
 * of a tty class directory and a device directory. Both give entries with a port number, a device
 * path and a Windows-style device name, and the port kind is then read from that name. The scan
 * tests build their directories in a temporary folder, so no real serial hardware is needed.
 * ListPorts and FindPort are driven through the environment variable, which has to be set before
 * the call.
 */
#include "support/temp_folder.h"
#include "vlplink/portmap/device_family.h"
#include "vlplink/portmap/port_map.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace vlp::portmap;
namespace fs = std::filesystem;

TEST(Win32DeviceName, ShortFormUpToNineLongFormFromTen)
{
    EXPECT_EQ(Win32DeviceName(1), "COM1");
    EXPECT_EQ(Win32DeviceName(9), "COM9");
    EXPECT_EQ(Win32DeviceName(10), "\\\\.\\COM10");
    EXPECT_EQ(Win32DeviceName(254), "\\\\.\\COM254");
}

// The kind is derived from the device name, not from the driver, so a changed name prefix can
// change the kind too. pl2303 has no prefix of its own: it shares Serial with serial8250.
TEST(DeviceFamily, DriverDecidesDeviceNameAndPortKind)
{
    struct Case {
        const char* driver;
        int index;
        const char* deviceName;
        int kind;
    };
    const Case cases[] = {
        {"cdc_acm", 0, "\\Device\\USBSER000", 1}, {"cdc_acm", 12, "\\Device\\USBSER012", 1},
        {"ftdi_sio", 1, "\\Device\\VCP1", 0},     {"cp210x", 0, "\\Device\\slabser0", 2},
        {"serial8250", 3, "\\Device\\Serial3", 2}, {"pl2303", 0, "\\Device\\Serial0", 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DriverDeviceName(c.driver, c.index), c.deviceName) << c.driver;
        EXPECT_EQ(PortKindOfDeviceName(DriverDeviceName(c.driver, c.index)), c.kind) << c.driver;
    }
}

// Entries keep the order of the file: 7, 12, 2, 40. The lines also cover leading blanks, tabs, a
// carriage return and a last line without a newline.
TEST(PortMapFile, TakesGoodLinesAndSkipsMalformedOnesWithAMessage)
{
    const std::string text = "# simulated programmer\n"
                             "\n"
                             "COM7 /dev/pts/4 cdc_acm\n"
                             "COM7 /dev/pts/9 cdc_acm\n"       // repeated number
                             "COM0 /dev/ttyS0 serial8250\n"    // below 1
                             "COM255 /dev/ttyS0 serial8250\n"  // above 254
                             "COMX /dev/ttyS0 serial8250\n"
                             "COM3 /dev/ttyUSB0\n"             // no driver
                             "COM3 /dev/ttyUSB0 ftdi_sio extra\n"
                             "  COM12\t/dev/ttyACM1   cdc_acm  \n"
                             "COM2 /dev/ttyUSB1 ftdi_sio\r\n"
                             "COM40 /dev/ttyUSB2 ftdi_sio";
    std::ostringstream diagnostics;
    const auto entries = ParsePortMapFile(text, diagnostics);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].number, 7);
    EXPECT_EQ(entries[0].devicePath, "/dev/pts/4");
    EXPECT_EQ(entries[0].deviceName, "\\Device\\USBSER000");
    EXPECT_EQ(entries[0].portName, "COM7");
    EXPECT_EQ(entries[1].number, 12);
    // The index counts accepted lines of the same family, not the digits in the path. The repeated
    // COM7 used none up, or this would be USBSER002.
    EXPECT_EQ(entries[1].deviceName, "\\Device\\USBSER001");
    EXPECT_EQ(entries[2].driver, "ftdi_sio");
    EXPECT_EQ(entries[2].deviceName, "\\Device\\VCP0");
    EXPECT_EQ(entries[3].deviceName, "\\Device\\VCP1");
    std::istringstream lines(diagnostics.str());
    std::vector<std::string> messages;
    for (std::string line; std::getline(lines, line);)
        messages.push_back(line);
    ASSERT_EQ(messages.size(), 6u) << diagnostics.str();
    EXPECT_EQ(messages[0].rfind("VLPLINK_PORTS line 4 skipped", 0), 0u) << messages[0];
    EXPECT_NE(messages[1].find("line 5"), std::string::npos);
    EXPECT_NE(messages[5].find("line 9"), std::string::npos);
}

namespace {

// A throw-away /sys/class/tty and /dev.
class FakeSystem : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(root_ / "sys" / "drivers");
        fs::create_directories(root_ / "dev");
    }

    // Mirrors the sysfs layout: class/name/device links to the device directory, whose driver link
    // ends in the driver's name.
    void AddTty(const std::string& name, const std::string& driver)
    {
        const fs::path device = root_ / "sys" / "devices" / name;
        fs::create_directories(device);
        fs::create_directories(root_ / "sys" / "drivers" / driver);
        fs::create_symlink(root_ / "sys" / "drivers" / driver, device / "driver");
        fs::create_directories(root_ / "sys" / "class" / name);
        fs::create_symlink(device, root_ / "sys" / "class" / name / "device");
    }
    // Without a device link there is no driver to find, which marks the tty as virtual.
    void AddVirtualTty(const std::string& name) { fs::create_directories(root_ / "sys" / "class" / name); }

    cw::test::TempFolder folder_;
    // Must stay declared after folder_, because members are initialised in that order and this one
    // needs its path.
    const fs::path& root_ = folder_.path();
};

} // namespace

TEST_F(FakeSystem, ScanNumbersFamiliesAndLeavesOutVirtualAndAbsentPorts)
{
    // Added out of order on purpose: the result is sorted by port number, not by creation.
    AddTty("ttyACM1", "cdc_acm");
    AddTty("ttyUSB0", "ftdi_sio");
    AddTty("ttyACM0", "cdc_acm");
    AddTty("ttyUSB300", "ftdi_sio");  // COM333: beyond the map
    AddTty("ttyS0", "serial8250");    // no such UART here (the device node cannot be opened)
    AddVirtualTty("ttyS1");
    AddVirtualTty("tty0");
    AddTty("ttyUSBx", "ftdi_sio");
    const auto entries = ScanSystem(root_ / "sys" / "class", root_ / "dev");
    ASSERT_EQ(entries.size(), 3u);
    // ttyUSB numbers start at 33, so ttyUSB300 would be 333, above the limit of 254. ttyACM
    // numbers start at 65.
    EXPECT_EQ(entries[0].number, 33);
    EXPECT_EQ(entries[0].devicePath, (root_ / "dev" / "ttyUSB0").string());
    EXPECT_EQ(entries[0].deviceName, "\\Device\\VCP0");
    EXPECT_EQ(entries[1].number, 65);
    EXPECT_EQ(entries[1].deviceName, "\\Device\\USBSER000");
    EXPECT_EQ(entries[2].number, 66);
    EXPECT_EQ(entries[2].deviceName, "\\Device\\USBSER001");
}

TEST_F(FakeSystem, MapFileNamedByTheVariableIsTheWholeMap)
{
    const fs::path file = root_ / "ports";
    std::ofstream(file) << "COM5 /dev/pts/77 cp210x\n";
    ::setenv(kPortMapVariable, file.c_str(), 1);
    const auto entries = ListPorts();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].deviceName, "\\Device\\slabser0");
    EXPECT_TRUE(FindPort(5).has_value());
    EXPECT_FALSE(FindPort(6).has_value());
    ::setenv(kPortMapVariable, (root_ / "missing").c_str(), 1);
    // A named file that does not exist gives an empty map; there is no fall-back to the system
    // scan.
    EXPECT_TRUE(ListPorts().empty());
    ::unsetenv(kPortMapVariable);
}
