// The checks of cardwright-cli doctor on a made-up system: a port map, a device file, /proc, the
// program's folders and the data folder, each broken in turn.
#include "cli/doctor_checks.h"
#include "station/paths.h"
#include "support/held_port.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace cw::cli {
namespace {

namespace fs = std::filesystem;

// Builds a small made-up machine in a temporary folder, points a DoctorSetup at it and checks what
// runDoctor reports once a part is changed. SetUp leaves everything in order; a test then edits a
// file or a field of setup and asks through finding or problems. Both run all the checks anew on
// each call, so a change shows in the next call without further steps. The last test needs no
// machine and hands owner, group, mode and user straight to canReadWrite.
class Doctor : public ::testing::Test {
public: // the cases of a table reach the fixture through a Doctor&
    // A machine where everything is in order: a KP7 mapped on COM65, a device file the user may use,
    // no ModemManager, tables.crc and one update-code file beside the program, a writable data folder.
    void SetUp() override
    {
        // Start from a fresh setup, because the table test calls SetUp again for each case and a
        // field such as places.updateCodes would otherwise carry over.
        setup = DoctorSetup{};
        // The folders come first: write() creates files but no folders.
        for (const char* folder : {"bin", "sys", "dev", "proc/1", "data"})
            fs::create_directories(dir / folder);
        fs::copy_file(test::sourceDir() / "cardwright" / "data" / "tables.crc", dir / "bin" / "tables.crc");
        write("bin/ucd_1298.e23", "code");
        write("dev/ttyACM0", "");
        write("proc/1/comm", "systemd\n");
        write("ports", "# the KP7\nCOM65 " + (dir / "dev" / "ttyACM0").string() + " cdc_acm\n");
        setup.portMapVariable = (dir / "ports").string();
        setup.places.executableFolder = dir / "bin";
        setup.places.xdgDataHome = (dir / "data").string();
        setup.sysClassTty = dir / "sys";
        setup.devDir = dir / "dev";
        setup.proc = dir / "proc";
        // Root passes the access check whatever the file's mode, so the result does not depend on
        // who runs the tests or on their umask.
        setup.user.uid = 0;
        // A fixed name keeps the expected usermod command independent of the groups known to the
        // host.
        setup.groupName = [](gid_t) { return std::string("dialout"); };
    }

    // Replaces the file's former content. The temporary stream closes at the end of the statement,
    // so the text is on disk before the next check reads it.
    void write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }

    // The finding of one check; fails the test when the check did not run.
    Finding finding(const char* check)
    {
        for (const Finding& f : runDoctor(setup))
            if (std::string(f.check) == check)
                return f;
        // ADD_FAILURE does not return from the function, as an ASSERT would have to, so a stand-by
        // finding is returned and the test goes on, already failed.
        ADD_FAILURE() << "no finding of " << check;
        return {check, FindingLevel::Ok, {}, {}};
    }

    // The names of the failed checks in the order runDoctor reports them. Notes are left out, so a
    // merely running ModemManager gives an empty list.
    std::vector<std::string> problems()
    {
        std::vector<std::string> checks;
        for (const Finding& f : runDoctor(setup))
            if (f.level == FindingLevel::Problem)
                checks.push_back(f.check);
        return checks;
    }

    // A user who is neither root nor the owner of the device file.
    void ordinaryUser()
    {
        // The test process owns the files it creates; an id 1000 higher is neither that owner nor
        // 0.
        setup.user.uid = ::getuid() + 1000;
        setup.user.sessionGroups = {};
        setup.user.configuredGroups = {};
    }

    test::TempFolder dir;
    DoctorSetup setup;
};

TEST_F(Doctor, AMachineInOrderHasNoProblems)
{
    const std::vector<Finding> findings = runDoctor(setup);
    std::vector<std::string> checks;
    for (const Finding& f : findings) {
        EXPECT_EQ(f.level, FindingLevel::Ok) << f.check << ": " << f.text;
        checks.push_back(f.check);
    }
    // The whole list is compared, so a check that is added, dropped or moved fails here.
    EXPECT_EQ(checks, (std::vector<std::string>{"portMap", "programmer", "deviceAccess", "portInUse", "modemManager",
                                                "crcTable", "updateCodes", "dataFolder"}));
    EXPECT_NE(finding("programmer").text.find("COM65"), std::string::npos);
}

TEST_F(Doctor, EachBrokenPartIsTheProblemItIs)
{
    struct Case {
        const char* what;
        std::function<void(Doctor&)> breakIt;
        // The complete list expected, in report order. The first one is the check whose text must
        // contain inText, so the list may not be empty.
        std::vector<std::string> problems;
        const char* inText;
    };
    // A map without a usable programmer port costs two checks, portMap and programmer. A malformed
    // extra line costs only portMap, because COM65 is still mapped, and a well-formed map with
    // another driver costs only programmer.
    const Case cases[] = {
        {"map file missing", [](Doctor& d) { d.setup.portMapVariable = (d.dir / "nothing").string(); },
         {"portMap", "programmer"}, "cannot read"},
        {"map names a folder", [](Doctor& d) { d.setup.portMapVariable = d.dir.path().string(); },
         {"portMap", "programmer"}, "is not a regular file"},
        {"malformed map line",
         [](Doctor& d) { std::ofstream(d.dir / "ports", std::ios::app) << "COM999 /dev/ttyS0 serial8250\n"; },
         {"portMap"}, "malformed lines:\nVLPLINK_PORTS line 3"},
        {"map without ports", [](Doctor& d) { d.write("ports", "# nothing yet\n"); }, {"portMap", "programmer"},
         "maps no ports"},
        {"no USB serial class device",
         [](Doctor& d) { d.write("ports", "COM4 " + (d.dir / "dev" / "ttyACM0").string() + " ftdi_sio\n"); },
         {"programmer"}, "cdc_acm"},
        {"device file gone", [](Doctor& d) { fs::remove(d.dir / "dev" / "ttyACM0"); }, {"deviceAccess"},
         "does not exist"},
        {"tables.crc missing", [](Doctor& d) { fs::remove(d.dir / "bin" / "tables.crc"); }, {"crcTable"},
         "tables.crc is missing"},
        {"tables.crc cut short", [](Doctor& d) { d.write("bin/tables.crc", "00\n80\n05\n"); }, {"crcTable"},
         "3 lines instead of 512"},
        {"no update codes", [](Doctor& d) { fs::remove(d.dir / "bin" / "ucd_1298.e23"); }, {"updateCodes"},
         "no update-code files"},
        {"update-code variable names no folder",
         [](Doctor& d) { d.setup.places.updateCodes = (d.dir / "codes").string(); }, {"updateCodes"},
         "not a folder"},
        {"data folder blocked by a file", [](Doctor& d) { d.write("data/CardwrightData", "x"); }, {"dataFolder"},
         "not a folder"},
        {"no home", [](Doctor& d) { d.setup.places.xdgDataHome.reset(); }, {"dataFolder"}, "neither XDG_DATA_HOME nor HOME"},
    };
    for (const Case& c : cases) {
        // The folder must be emptied before SetUp runs again: copy_file fails when its target
        // exists, and leftovers such as data/CardwrightData would break the next case too.
        fs::remove_all(dir.path());
        fs::create_directories(dir.path());
        SetUp();
        c.breakIt(*this);
        // Equality also shows that the fault does not spill over into unrelated checks.
        EXPECT_EQ(problems(), c.problems) << c.what;
        const Finding f = finding(c.problems.front().c_str());
        EXPECT_NE(f.text.find(c.inText), std::string::npos) << c.what << ": " << f.text;
        EXPECT_FALSE(f.fix.empty()) << c.what;
    }
}

TEST_F(Doctor, ADamagedTableEntryIsFound)
{
    std::ifstream in(dir / "bin" / "tables.crc");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // Two lines for each of 256 entries; this also guards the index used below.
    ASSERT_EQ(lines.size(), 512u);
    // Entry 77 has the indexes 154 and 155. Choosing between 00 and 01 makes the new byte differ
    // from whatever the table held.
    lines[2 * 77 + 1] = lines[2 * 77 + 1] == "00" ? "01" : "00"; // low byte of entry 77
    std::ofstream out(dir / "bin" / "tables.crc");
    for (const std::string& line : lines)
        out << line << "\n";
    // Without the close the last lines could still sit in the stream's buffer while the check
    // reads the file.
    out.close();
    const Finding f = finding("crcTable");
    EXPECT_EQ(f.level, FindingLevel::Problem);
    EXPECT_NE(f.text.find("damaged: entry 77"), std::string::npos) << f.text;
}

TEST_F(Doctor, UpdateCodesAreLookedForInTheFolderTheVariableNames)
{
    // With the code file beside the program gone, a hit can only come from the named folder.
    fs::remove(dir / "bin" / "ucd_1298.e23");
    fs::create_directories(dir / "codes");
    write("codes/ucd_sd_1298.e23", "code");
    write("codes/notes.txt", "not a code file");
    setup.places.updateCodes = (dir / "codes").string();
    const Finding f = finding("updateCodes");
    EXPECT_EQ(f.level, FindingLevel::Ok);
    EXPECT_NE(f.text.find("1 update-code file found"), std::string::npos) << f.text;
    EXPECT_NE(f.text.find("ucd_sd_1298.e23"), std::string::npos);
    EXPECT_EQ(f.text.find("notes.txt"), std::string::npos);
}

TEST_F(Doctor, DeviceAccessSaysWhichGroupToJoinOrThatALoginIsDue)
{
    ordinaryUser();
    struct stat info {};
    // The file's real group is read from disk, since it depends on the account and folder the
    // tests run in.
    ASSERT_EQ(::stat((dir / "dev" / "ttyACM0").c_str(), &info), 0);
    // Mode 0660 gives the group full access, so joining it is the remedy.
    fs::permissions(dir / "dev" / "ttyACM0", fs::perms::owner_read | fs::perms::owner_write |
                                                fs::perms::group_read | fs::perms::group_write);
    Finding f = finding("deviceAccess");
    EXPECT_EQ(f.level, FindingLevel::Problem);
    EXPECT_NE(f.fix.find("sudo usermod -aG dialout \"$USER\""), std::string::npos) << f.fix;

    // The account is in the group but the running session is not, so only a new login is missing.
    setup.user.configuredGroups = {info.st_gid};
    f = finding("deviceAccess");
    EXPECT_EQ(f.level, FindingLevel::Problem);
    EXPECT_NE(f.fix.find("log out and back in"), std::string::npos) << f.fix;
    EXPECT_EQ(f.fix.find("usermod"), std::string::npos) << f.fix;

    setup.user.sessionGroups = {info.st_gid};
    EXPECT_EQ(finding("deviceAccess").level, FindingLevel::Ok);

    // With 0600 the group has no rights left, so membership no longer helps and the advice turns
    // to a udev rule.
    fs::permissions(dir / "dev" / "ttyACM0", fs::perms::owner_read | fs::perms::owner_write);
    f = finding("deviceAccess");
    EXPECT_EQ(f.level, FindingLevel::Problem);
    EXPECT_NE(f.fix.find("/etc/udev/rules.d/"), std::string::npos) << f.fix;
}

TEST_F(Doctor, ModemManagerHoldingThePortIsAProblemMerelyRunningANote)
{
    fs::create_directories(dir / "proc" / "812" / "fd");
    write("proc/812/comm", "ModemManager\n");
    EXPECT_EQ(finding("modemManager").level, FindingLevel::Note);
    EXPECT_TRUE(problems().empty());

    // As in a real /proc, an open file is a link under fd that leads to the device; this turns the
    // note into a problem.
    fs::create_symlink(dir / "dev" / "ttyACM0", dir / "proc" / "812" / "fd" / "9");
    const Finding f = finding("modemManager");
    EXPECT_EQ(f.level, FindingLevel::Problem);
    EXPECT_NE(f.text.find("process 812"), std::string::npos) << f.text;
    EXPECT_NE(f.fix.find("systemctl stop ModemManager"), std::string::npos);
    EXPECT_NE(f.fix.find("ID_MM_DEVICE_IGNORE"), std::string::npos);
}

// The KP7 on a pseudo-terminal: held exclusively by another open, or open in a process that /proc names.
TEST_F(Doctor, APortHeldByAnotherProgramIsBusy)
{
    // A pseudo-terminal can really be opened and held, unlike the plain file that stands for the
    // device elsewhere.
    test::Pty pty;
    ASSERT_TRUE(pty.ok());
    write("ports", "COM65 " + pty.slave() + " cdc_acm\n");
    EXPECT_EQ(finding("portInUse").level, FindingLevel::Ok);

    // No entry of the made-up /proc points to the device yet, so the message cannot name the
    // holder.
    test::HeldPort held(pty.slave());
    ASSERT_TRUE(held.held());
    Finding f = finding("portInUse");
    EXPECT_EQ(f.level, FindingLevel::Problem);
    EXPECT_EQ(f.text, "The device " + pty.slave() + " is busy: another program holds it.");
    EXPECT_NE(f.fix.find("fuser -v " + pty.slave()), std::string::npos) << f.fix;

    // Released first, so that the second busy result can come only from the /proc entry.
    held.release();
    fs::create_directories(dir / "proc" / "4242" / "fd");
    write("proc/4242/comm", "minicom\n");
    fs::create_symlink(pty.slave(), dir / "proc" / "4242" / "fd" / "3");
    f = finding("portInUse");
    EXPECT_EQ(f.level, FindingLevel::Problem);
    EXPECT_EQ(f.text, "The device " + pty.slave() + " is busy: minicom (process 4242) holds it.");
    EXPECT_NE(f.fix.find("Close minicom"), std::string::npos) << f.fix;
}

TEST(DoctorAccess, ReadAndWriteRights)
{
    const UserIdentity root{0, {}, {}};
    const UserIdentity user{1000, {20, 1000}, {20, 1000}};
    struct Case {
        uid_t owner;
        gid_t group;
        mode_t mode;
        const UserIdentity& who;
        bool expected;
    };
    // Both rights are needed: 0640 and 0620 each give the group just one. Only the first matching
    // class counts: user 1000 owns the 0060 file and is refused, although group 20 could read and
    // write it. Root passes even with 0000.
    const Case cases[] = {
        {0, 20, 0660, user, true},    {0, 20, 0640, user, false},  {0, 5, 0660, user, false},
        {0, 5, 0666, user, true},     {1000, 5, 0600, user, true}, {1000, 20, 0060, user, false},
        {0, 0, 0000, root, true},     {0, 20, 0620, user, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(canReadWrite(c.owner, c.group, c.mode, c.who), c.expected)
            << c.owner << " " << c.group << " " << std::oct << c.mode;
}

} // namespace
} // namespace cw::cli
