// The udev rule maker on a sysfs tree laid out as the kernel lays out a cdc_acm programmer, a platform
// serial port and devices with damaged id files; and cardwright-cli udev-rule on the same tree.
#include "station/udev_rule.h"
#include "support/cli_run.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace cw {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

void Write(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// <sys>/class/tty/<tty> -> ../../devices/<device>/tty/<tty>, whose "device" link leads to <device>, as sysfs
// has it. usbDevice (relative to devices/) gets idVendor and idProduct when vendor is not empty.
void AddTty(const fs::path& sys, const std::string& tty, const std::string& device, const std::string& usbDevice = {},
            const std::string& vendor = {}, const std::string& product = {})
{
    const fs::path ttyFolder = sys / "devices" / device / "tty" / tty;
    fs::create_directories(ttyFolder);
    fs::create_symlink("../../../" + fs::path(device).filename().string(), ttyFolder / "device");
    fs::create_directories(sys / "class" / "tty");
    fs::create_symlink("../../devices/" + device + "/tty/" + tty, sys / "class" / "tty" / tty);
    if (!vendor.empty()) {
        Write(sys / "devices" / usbDevice / "idVendor", vendor);
        Write(sys / "devices" / usbDevice / "idProduct", product);
    }
}

class UdevRuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AddTty(sys, "ttyACM0", "pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0", "pci0000:00/0000:00:14.0/usb1/1-2",
               "2FE3\n", "0100\n");
        AddTty(sys, "ttyS0", "platform/serial8250/serial8250:0");
        AddTty(sys, "ttyACM1", "pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0", "pci0000:00/0000:00:14.0/usb1/1-3",
               "2fe3\", RUN+=\"/bin/sh\n", "0100\n");
        AddTty(sys, "ttyACM2", "pci0000:00/0000:00:14.0/usb1/1-4/1-4:1.0", "pci0000:00/0000:00:14.0/usb1/1-4",
               "2fe3\n", "1\n");
    }

    TempFolder dir;
    const fs::path sys = dir / "sys";
};

TEST_F(UdevRuleTest, IdsComeFromTheUsbDeviceAboveTheTtyOrItSaysWhyNot)
{
    struct Case {
        const char* device;
        const char* ids;   // "" when none are found
        const char* error; // part of the error
    } cases[] = {
        {"/dev/ttyACM0", "2fe3:0100", ""},
        {"/dev/ttyS0", "", "is not a USB device"},
        {"/dev/ttyACM1", "", "no valid idVendor"},   // more than four hex digits: never pasted into a rule
        {"/dev/ttyACM2", "", "no valid idVendor"},   // short product id
        {"/dev/pts/4", "", "not a device the kernel lists"},
        {"/dev/ttyACM9", "", "not a device the kernel lists"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        std::string error;
        const std::optional<UsbIds> ids = UsbIdsOfTty(c.device, sys, error);
        if (*c.ids) {
            ASSERT_TRUE(ids) << error;
            EXPECT_EQ(ids->vendor + ":" + ids->product, c.ids);
        } else {
            EXPECT_FALSE(ids);
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
}

TEST_F(UdevRuleTest, TheWalkStopsAtTheSysfsRoot)
{
    // Ids above the tree passed as sysfs do not belong to the device.
    Write(dir / "idVendor", "1234\n");
    Write(dir / "idProduct", "5678\n");
    std::string error;
    EXPECT_FALSE(UsbIdsOfTty("/dev/ttyS0", sys, error));
    EXPECT_NE(error.find("is not a USB device"), std::string::npos) << error;
}

TEST(UdevRule, GivesSeatAccessAndKeepsModemManagerAwayForThoseIdsOnly)
{
    const std::string rule = UdevRule({"2fe3", "0100"}, "/dev/ttyACM0");
    EXPECT_NE(rule.find("SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"2fe3\", ATTRS{idProduct}==\"0100\", TAG+=\"uaccess\", "
                        "ENV{ID_MM_DEVICE_IGNORE}=\"1\"\n"),
              std::string::npos)
        << rule;
    EXPECT_NE(rule.find("SUBSYSTEM==\"usb\", ENV{DEVTYPE}==\"usb_device\", ATTR{idVendor}==\"2fe3\", "
                        "ATTR{idProduct}==\"0100\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"\n"),
              std::string::npos)
        << rule;
    // Every line that is not a comment matches these ids.
    std::istringstream lines(rule);
    int ruleLines = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        ++ruleLines;
        EXPECT_NE(line.find("{idVendor}==\"2fe3\""), std::string::npos) << line;
    }
    EXPECT_EQ(ruleLines, 2);
}

TEST(UdevRule, IdsFromTheCommandLineAreFourHexDigitsEach)
{
    struct Case {
        const char* text;
        const char* ids;
    } cases[] = {{"2FE3:0100", "2fe3:0100"}, {"2fe3:0100", "2fe3:0100"}, {"2fe3", ""},      {"2fe3:100", ""},
                 {"2fe3:01000", ""},         {"2fe3:01g0", ""},          {":0100", ""},     {"2fe3:0100:1", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<UsbIds> ids = ParseUsbIds(c.text);
        EXPECT_EQ(ids ? ids->vendor + ":" + ids->product : std::string(), c.ids);
    }
}

TEST_F(UdevRuleTest, CliPrintsTheRuleForTheProgrammerPort)
{
    // Two cdc_acm ports: the programmer is the last one, as everywhere else.
    Write(dir / "ports", "COM66 /dev/ttyS0 cdc_acm\nCOM65 /dev/ttyACM0 cdc_acm\n");
    test::CliRun run = test::RunCli(dir, "udev-rule --sysfs '" + sys.string() + "'");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("ATTRS{idVendor}==\"2fe3\", ATTRS{idProduct}==\"0100\", TAG+=\"uaccess\""),
              std::string::npos)
        << run.out;

    run = test::RunCli(dir, "udev-rule --port 66 --sysfs '" + sys.string() + "'");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("/dev/ttyS0 is not a USB device"), std::string::npos) << run.err;

    run = test::RunCli(dir, "udev-rule --ids 1A2B:3C4D");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("ATTRS{idVendor}==\"1a2b\", ATTRS{idProduct}==\"3c4d\""), std::string::npos) << run.out;

    Write(dir / "ports", "COM3 /dev/ttyS0 serial8250\n");
    run = test::RunCli(dir, "udev-rule --sysfs '" + sys.string() + "'");
    EXPECT_EQ(run.status, 3); // no programmer
    EXPECT_NE(run.err.find("no KP7 found"), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
}

} // namespace
} // namespace cw
