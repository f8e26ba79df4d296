/*
 * Runs the real cardwright-cli as a separate process against the simulated KP7 and checks its
 * output and exit code. The fixture supplies the simulator and a ports file; tests change either
 * one and then run a command, which sees the change because each run starts afresh. Success gives
 * 0, a wrong argument 2, and a programmer or card that cannot be used 3.
 */
#include "station/kp7_fixture.h"
#include "station/paths.h"
#include "support/held_port.h"

#include <fstream>

namespace cw {
namespace {

class Cli : public test::Kp7 {
protected:
    // Runs cardwright-cli; standard output and error are kept in out and err.
    int run(const std::string& arguments)
    {
        // The shell splits the arguments, so a value with spaces must be quoted by the caller.
        // Both output files are overwritten by each run.
        const std::string command = (test::binDir() / "cardwright-cli").string() + " " + arguments + " >" +
                                    (dir / "out").string() + " 2>" + (dir / "err").string();
        const int status = std::system(command.c_str());
        out = read("out");
        err = read("err");
        // A command that did not exit normally, for instance one ended by a signal, gives -1,
        // which no expected exit code equals.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string read(const std::string& name)
    {
        const std::vector<uint8_t> bytes = test::ReadFile(dir / name);
        return std::string(bytes.begin(), bytes.end());
    }

    std::string out, err;
};

TEST_F(Cli, PortsListsTheFamiliesAndTheProgrammerPort)
{
    std::string kp7;
    std::getline(std::ifstream(dir / "ports"), kp7);
    // The device is what stands between the first and the last space: in COM7 /dev/pts/3 x these
    // are at 4 and 15, so 15 - 4 - 1 = 10 characters are taken.
    const std::string device = kp7.substr(kp7.find(' ') + 1, kp7.rfind(' ') - kp7.find(' ') - 1);
    // The lines are appended, so the simulator's COM7 stays first and remains the programmer port.
    std::ofstream(dir / "ports", std::ios::app) << "COM3 /dev/null cp210x\nCOM4 /dev/null ftdi_sio\n";
    EXPECT_EQ(run("ports"), 0) << err;
    EXPECT_EQ(out, "COM7 (BV)  " + device + "\nCOM3 (Hopper)  /dev/null\nCOM4 (KP6)  /dev/null\nProgrammer port: COM7  " +
                       device + "\n");

    test::WriteFile(dir / "ports", {});
    EXPECT_EQ(run("ports"), 0) << err;
    EXPECT_EQ(out, "Programmer port: none\n");
    EXPECT_EQ(run("ports extra"), 2);
}

TEST_F(Cli, StatusPrintsThePageLabelsAndTheFunctions)
{
    insertA(test::logHeader(0x01, 8190, 0, 0, 5));
    EXPECT_EQ(run("status"), 0) << err;
    std::string expected = "KP7 detected on port 7\nMemory Card detected on Slot A\n"
                           "Log Data Card found. Card contains 5 records\n";
    for (const std::string& caption : functionCaptions(FunctionList::Log))
        expected += caption + "\n";
    EXPECT_EQ(out, expected);
    EXPECT_EQ(run("status --port 7"), 0) << err;
    EXPECT_EQ(out, expected);
}

TEST_F(Cli, StatusWithoutCardOrProgrammerExitsThree)
{
    // The status always has three lines here; without a card the third, the card label, is empty.
    EXPECT_EQ(run("status"), 3);
    EXPECT_EQ(out, "KP7 detected on port 7\nInsert a memory card into KP7..\n\n");

    insertA(CardBlock{});
    insertOther(CardBlock{});
    EXPECT_EQ(run("status"), 3);
    EXPECT_EQ(out, "KP7 detected on port 7\nInsert only one Memory card into A\n\n");

    // Firmware 102 is refused and the page reads as if nothing were connected. The reason goes to
    // standard error only, and the two cards are no longer mentioned.
    sim.SetFirmwareVersion(102);
    EXPECT_EQ(run("status"), 3);
    EXPECT_EQ(out, "Connect a KRV KP7 to a USB port...\n\n\n");
    EXPECT_NE(err.find("cardwright: KP7 Firmware"), std::string::npos) << err;

    test::WriteFile(dir / "ports", {});
    EXPECT_EQ(run("status"), 3);
    EXPECT_EQ(out, "Connect a KRV KP7 to a USB port...\n\n\n");
}

// The port is held by this test; the program names it as the holder (its process is another one).
TEST_F(Cli, ABusyPortIsReportedAsBusyWithItsHolder)
{
    ::setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
    test::HeldPort held(sim.SlavePath());
    ASSERT_TRUE(held.held());
    // The kernel's name for this process is what the program should report, so the test reads it
    // and does not assume how its binary is called.
    std::ifstream comm("/proc/self/comm");
    std::string self;
    std::getline(comm, self);
    const std::string busy = "The device " + sim.SlavePath() + " is busy: " + self + " (process " +
                             std::to_string(::getpid()) + ") holds it. Run cardwright-cli doctor for details.";

    EXPECT_EQ(run("status"), 3);
    EXPECT_EQ(out, "KP7 port 7 cannot be opened\n" + busy + "\n\n");
    // An upload must name the holder just as status does, and not fall back to the general message
    // about the port.
    EXPECT_EQ(run("upload log --out " + (dir / "log.nrc").string()), 3);
    EXPECT_NE(err.find("KP7 port 7 cannot be opened. " + busy), std::string::npos) << err;
    EXPECT_EQ(err.find("Unable To open this port"), std::string::npos) << err;
}

TEST_F(Cli, StatusRefusesABadPort)
{
    EXPECT_EQ(run("status --port 0"), 2);
    EXPECT_EQ(run("status --port x7"), 2);
    EXPECT_EQ(run("status extra"), 2);
    EXPECT_EQ(run("status --help"), 0);
    EXPECT_NE(out.find("usage: cardwright-cli status"), std::string::npos);
}

} // namespace
} // namespace cw
