// Why a port does not open, found on real devices: a path that is not there, a file this user may not
// open, a pseudo-terminal held exclusively or held open by another process, and what each cause says.
#include "station/port_failure.h"
#include "support/held_port.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

// POSIX leaves this declaration to the program; posix_spawnp below needs it to hand the child this
// process's environment.
extern char** environ;

namespace cw {
namespace {

namespace fs = std::filesystem;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// `sleep` with the device as its standard input: another program that merely has the port open.
class SleepingHolder {
public:
    // The file action opens the device in the child as descriptor 0, so the test process does not
    // open it here. O_NOCTTY keeps the terminal from becoming the child's controlling terminal,
    // and O_NONBLOCK keeps the open from waiting for a carrier.
    explicit SleepingHolder(const std::string& device)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK, 0);
        // The argument vector takes pointers to non-const char, hence arrays instead of string
        // literals.
        char sleep[] = "sleep";
        char seconds[] = "120";
        char* argv[] = {sleep, seconds, nullptr};
        // posix_spawnp returns an error number, and after a failure the pid is unspecified. Zero
        // records that there is no child.
        if (posix_spawnp(&pid_, "sleep", &actions, nullptr, argv, environ) != 0)
            pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~SleepingHolder()
    {
        // The guard matters because kill with pid 0 would signal the test's whole process group.
        // After SIGKILL, waitpid reaps the child, so neither a zombie nor its open descriptor
        // outlasts this object.
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // True once the process runs sleep with the device open (it may still be starting).
    bool holds(const std::string& device) const
    {
        // Up to 500 tries with 10 ms between them, so about five seconds before giving up. A proc
        // entry that cannot be read counts as not ready: getline fails, or read_symlink sets ec
        // and returns an empty path that does not equal the device.
        for (int wait = 0; wait < 500; ++wait) {
            std::ifstream comm("/proc/" + std::to_string(pid_) + "/comm");
            std::string name;
            std::error_code ec;
            if (std::getline(comm, name) && name == "sleep" &&
                fs::read_symlink("/proc/" + std::to_string(pid_) + "/fd/0", ec) == device)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = 0;
};

TEST(PortFailure, WhatIsWrongWithTheDevice)
{
    test::TempFolder dir;
    // This one file serves two cases below: as a device that is no terminal, and as a parent that
    // is no directory, so that a path beneath it cannot exist.
    std::ofstream(dir / "plain") << "not a tty";
    struct Case {
        const char* what;
        std::string device;
        PortFault fault;
        const char* inCause;
    };
    // The empty device string stands for a port without a mapping; its message names the port
    // number because there is no path to show.
    const Case cases[] = {
        {"no such device", (dir / "ttyACM0").string(), PortFault::Missing, "is missing: is the KP7 plugged in?"},
        {"below a file", (dir / "plain" / "tty").string(), PortFault::Missing, "is missing"},
        {"not in the port map", "", PortFault::Missing, "The port map names no device for port 65."},
        {"not a terminal", (dir / "plain").string(), PortFault::Other, "did not open: it is not a serial device."},
    };
    for (const Case& c : cases) {
        const PortFailure f = diagnoseDevice(65, c.device);
        EXPECT_EQ(f.fault, c.fault) << c.what;
        EXPECT_EQ(f.port, 65) << c.what;
        EXPECT_TRUE(contains(portFailureCause(f), c.inCause)) << c.what << ": " << portFailureCause(f);
    }
}

TEST(PortFailure, ADeviceThisUserMayNotOpenNamesTheRemedy)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root opens any file, so no permission can be refused";
    test::TempFolder dir;
    std::ofstream(dir / "ttyACM0") << "";
    // Group rights go along with the owner's, so joining the file's group would not help. That is
    // why the group stays empty and the udev rule is the remedy offered.
    fs::permissions(dir / "ttyACM0", fs::perms::none);
    const PortFailure f = diagnoseDevice(65, (dir / "ttyACM0").string());
    EXPECT_EQ(f.fault, PortFault::NoPermission);
    EXPECT_TRUE(f.group.empty()) << "a group without rights is no help: " << f.group;
    EXPECT_TRUE(contains(portFailureCause(f), "cardwright-cli udev-rule")) << portFailureCause(f);
}

TEST(PortFailure, ATerminalHeldExclusivelyIsBusy)
{
    test::Pty pty;
    ASSERT_TRUE(pty.ok());
    // The baseline before the hold: busyDevice finds nothing, while diagnoseDevice has to return
    // some fault and falls back to Other.
    EXPECT_FALSE(busyDevice(65, pty.slave()).has_value()) << "a free terminal";
    EXPECT_EQ(diagnoseDevice(65, pty.slave()).fault, PortFault::Other) << "a free terminal";

    // The hold lasts until the end of the test, so both the diagnosis and the later busyDevice
    // call meet it.
    test::HeldPort held(pty.slave());
    ASSERT_TRUE(held.held());
    const PortFailure f = diagnoseDevice(65, pty.slave());
    EXPECT_EQ(f.fault, PortFault::Busy);
    // This process is the holder, and a process is never its own "other program".
    EXPECT_EQ(f.holder, "");
    // With no holder name the text falls back to "another program"; the next test shows the form
    // with a name and process number.
    EXPECT_EQ(portFailureCause(f), "The device " + pty.slave() +
                                       " is busy: another program holds it. Run cardwright-cli doctor for details.");
    EXPECT_TRUE(busyDevice(65, pty.slave()).has_value());
}

TEST(PortFailure, AnotherProcessWithThePortOpenIsNamed)
{
    test::Pty pty;
    ASSERT_TRUE(pty.ok());
    SleepingHolder sleeper(pty.slave());
    // Waiting here avoids a race: before the child runs sleep with the device open, the holder
    // search could miss it or read another name.
    ASSERT_TRUE(sleeper.holds(pty.slave()));
    const std::vector<PortHolder> holders = portHolders(pty.slave());
    ASSERT_EQ(holders.size(), 1u);
    EXPECT_EQ(holders[0].pid, sleeper.pid());
    EXPECT_EQ(holders[0].name, "sleep");

    const PortFailure f = diagnoseDevice(65, pty.slave());
    // The child sets no exclusive mode, so a plain open by another process is enough to count as
    // busy.
    EXPECT_EQ(f.fault, PortFault::Busy);
    EXPECT_EQ(portFailureMessage(f), "KP7 port 65 cannot be opened. The device " + pty.slave() +
                                         " is busy: sleep (process " + std::to_string(sleeper.pid()) +
                                         ") holds it. Run cardwright-cli doctor for details.");
}

TEST(PortFailure, EachCauseSaysWhatHelps)
{
    // Filled in by hand and altered step by step, so the wording is tested without a device.
    // Fields not reassigned carry over, such as the device path in every message below.
    PortFailure f;
    f.port = 65;
    f.device = "/dev/ttyACM0";
    f.fault = PortFault::NoPermission;
    f.group = "dialout";
    EXPECT_EQ(portFailureCause(f),
              "No permission to use the device /dev/ttyACM0: add your user to the group dialout and log in again, or "
              "install the udev rule that cardwright-cli udev-rule prints. Run cardwright-cli doctor for details.");
    // Without a group the advice shrinks to the udev rule. portFailureReason also leaves out the
    // closing pointer to the doctor command that portFailureCause adds.
    f.group.clear();
    EXPECT_EQ(portFailureReason(f), "No permission to use the device /dev/ttyACM0: install the udev rule that "
                                    "cardwright-cli udev-rule prints.");
    f.fault = PortFault::Other;
    f.reason = "Input/output error";
    EXPECT_EQ(portFailureReason(f), "The device /dev/ttyACM0 did not open: Input/output error.");
    EXPECT_EQ(portFailureHeadline(f), "KP7 port 65 cannot be opened");
}

TEST(PortFailure, ANoticeIsDueOncePerCause)
{
    PortFailure missing;
    missing.fault = PortFault::Missing;
    missing.device = "/dev/ttyACM0";
    // Each variant is copied from an earlier one and differs in just the fields set after it,
    // which shows what separates one cause from another: a new fault or holder name does, a new
    // holderPid does not.
    PortFailure minicom = missing;
    minicom.fault = PortFault::Busy;
    minicom.holder = "minicom";
    minicom.holderPid = 100;
    PortFailure minicomAgain = minicom;
    minicomAgain.holderPid = 200; // restarted: the same cause
    PortFailure screen = minicom;
    screen.holder = "screen";
    const std::optional<PortFailure> none;

    struct Step {
        std::optional<PortFailure> tick;
        bool due;
    };
    // The order matters, since each answer depends on the ticks before it. Missing is due, then
    // quiet while it repeats; an empty tick is not due itself but makes the same failure due
    // again. Going from missing to minicom, or from minicom to screen, is due at once without an
    // empty tick between.
    const Step steps[] = {{missing, true},  {missing, false},      {missing, false}, {none, false},
                          {missing, true},  {minicom, true},       {minicomAgain, false},
                          {screen, true},   {none, false},         {none, false},    {screen, true}};
    // One notice object serves the whole sequence, because it carries the memory from tick to
    // tick.
    PortFailureNotice notice;
    int n = 0;
    for (const Step& step : steps)
        EXPECT_EQ(notice.due(step.tick), step.due) << "tick " << n++;
}

} // namespace
} // namespace cw
