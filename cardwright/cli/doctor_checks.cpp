/*
 * Runs a fixed series of checks on the machine and collects their results as findings, each with a
 * level, a text and, where there is something to do, a fix. runDoctor passes one list through all
 * checks, and the early ones feed the later ones: the port map gives the entries, these give the
 * KP7's port, and the access and in-use checks need that port. The other checks run whether or not
 * a port was found. Paths, environment and identity are read from DoctorSetup, which
 * systemDoctorSetup fills from the real process.
 */
#include "cli/doctor_checks.h"

#include "station/port_discovery.h"
#include "station/port_failure.h"
#include "station/shared_library.h"
#include "vlplink/portmap/port_map.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cw::cli {
namespace fs = std::filesystem;
using vlp::portmap::PortEntry;

namespace {

// Starts in lower case because deviceAccess puts the first half of the sentence in front of it.
constexpr const char* kUdevRuleFix =
    "or let a udev rule give the device to the dialout group:\n"
    "  echo 'SUBSYSTEM==\"tty\", DRIVERS==\"cdc_acm\", GROUP=\"dialout\", MODE=\"0660\"' |"
    " sudo tee /etc/udev/rules.d/60-kp7.rules\n"
    "  sudo udevadm control --reload && sudo udevadm trigger";

// Shared by the two ModemManager findings, the problem and the note.
constexpr const char* kModemManagerFix =
    "Stop it while you work with the KP7: sudo systemctl stop ModemManager\n"
    "(and 'sudo systemctl disable ModemManager' when this machine has no modem),\n"
    "or keep it away from the KP7 with a udev rule:\n"
    "  echo 'SUBSYSTEM==\"tty\", DRIVERS==\"cdc_acm\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"' |"
    " sudo tee /etc/udev/rules.d/60-kp7-no-modemmanager.rules\n"
    "  sudo udevadm control --reload, then plug the KP7 in again";

Finding ok(const char* check, std::string text) { return {check, FindingLevel::Ok, std::move(text), {}}; }

Finding problem(const char* check, std::string text, std::string fix)
{
    return {check, FindingLevel::Problem, std::move(text), std::move(fix)};
}

// Reads until the end of the stream instead of asking for the size first, which also suits files
// under /proc, whose reported size is zero.
std::optional<std::string> readText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool contains(const std::vector<gid_t>& groups, gid_t group)
{
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

// The port map the library would use, with a finding about VLPLINK_PORTS.
std::vector<PortEntry> portMap(const DoctorSetup& setup, std::vector<Finding>& findings)
{
    // A variable that is set but empty counts as not set; programmer() makes the same test to
    // choose its advice.
    if (!setup.portMapVariable || setup.portMapVariable->empty()) {
        findings.push_back(ok("portMap", "VLPLINK_PORTS is not set: the serial devices of the system are scanned"));
        return vlp::portmap::ScanSystem(setup.sysClassTty, setup.devDir);
    }
    const std::string& path = *setup.portMapVariable;
    std::vector<std::uint8_t> bytes;
    const vlp::files::ReadOutcome read =
        vlp::files::ReadRegularFile(path.c_str(), vlp::portmap::kLargestPortMap, bytes, true);
    if (read.status != vlp::files::ReadStatus::Read) {
        // The empty map returned below makes programmer() report a missing KP7 as well, so an
        // unreadable map file leads to two problems.
        findings.push_back(problem("portMap", "VLPLINK_PORTS: " + vlp::portmap::PortMapFileProblem(path.c_str(), read),
                                   "Write the port map file there, or unset VLPLINK_PORTS to let the program\n"
                                   "scan the system's serial devices."));
        return {};
    }
    std::ostringstream diagnostics;
    std::vector<PortEntry> entries =
        vlp::portmap::ParsePortMapFile(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), diagnostics);
    // The parser writes its complaints to the stream. The trailing line ends are cut so that the
    // finding does not end in blank lines, while those between complaints stay.
    std::string complaints = diagnostics.str();
    while (!complaints.empty() && complaints.back() == '\n')
        complaints.pop_back();
    if (!complaints.empty()) {
        // Malformed lines are reported ahead of an empty map: a file whose only line is malformed
        // gets this finding, not "maps no ports". The entries that did parse are still returned,
        // so the KP7 can be found in spite of a bad line elsewhere.
        findings.push_back(problem("portMap", "the port map " + path + " has malformed lines:\n" + complaints,
                                   "Each line is 'COM<n> <device path> <driver>' with n from 1 to 254, each n\n"
                                   "once, e.g. 'COM3 /dev/ttyACM0 cdc_acm'; lines starting with # are comments."));
    } else if (entries.empty()) {
        findings.push_back(problem("portMap", "the port map " + path + " maps no ports",
                                   "Add a line 'COM<n> <device path> cdc_acm' for the KP7, or unset VLPLINK_PORTS."));
    } else {
        findings.push_back(ok("portMap", "VLPLINK_PORTS: " + path + " maps " + std::to_string(entries.size()) +
                                             (entries.size() == 1 ? " port" : " ports")));
    }
    return entries;
}

// Hands the device and port names to programmerPort, then looks up the entry with the number it
// chose, since the later checks need the device path as well.
std::optional<PortEntry> programmer(const DoctorSetup& setup, const std::vector<PortEntry>& entries,
                                    std::vector<Finding>& findings)
{
    std::vector<SerialPortValue> values;
    for (const PortEntry& entry : entries)
        values.push_back({entry.deviceName, entry.portName});
    const int port = programmerPort(values);
    for (const PortEntry& entry : entries) {
        // Port 0 stands for no programmer, so it must not match an entry.
        if (port != 0 && entry.number == port) {
            findings.push_back(ok("programmer", "KP7 port: " + entry.portName + ", " + entry.devicePath + " (driver " +
                                                    entry.driver + ")"));
            return entry;
        }
    }
    // The advice depends on where the entries came from: with a map file the driver column is what
    // the user can correct, without one the device itself has to appear.
    const bool mapped = setup.portMapVariable && !setup.portMapVariable->empty();
    findings.push_back(problem(
        "programmer", "no KP7 found: no serial device with the USB serial class driver (cdc_acm)",
        mapped ? "Give the KP7's device the driver cdc_acm in the port map file, e.g. 'COM65 /dev/ttyACM0 cdc_acm'."
               : "Plug the KP7 into a USB port and switch it on; it shows up as /dev/ttyACM<n>\n"
                 "('sudo dmesg | tail' tells what the kernel made of it). A device of another name\n"
                 "can be mapped with a port map file named by VLPLINK_PORTS."));
    return std::nullopt;
}

// True when this user may read and write the device.
bool deviceAccess(const DoctorSetup& setup, const PortEntry& port, std::vector<Finding>& findings)
{
    struct stat info {};
    // Without the device file there is no owner, group or mode to judge, so the check ends here.
    if (::stat(port.devicePath.c_str(), &info) != 0) {
        findings.push_back(problem("deviceAccess", "the device file " + port.devicePath + " does not exist",
                                   "Plug the KP7 in again, or correct the device path in the port map file."));
        return false;
    }
    if (canReadWrite(info.st_uid, info.st_gid, info.st_mode, setup.user)) {
        findings.push_back(ok("deviceAccess", "this user can read and write " + port.devicePath));
        return true;
    }
    const std::string group = setup.groupName ? setup.groupName(info.st_gid) : std::string();
    // Both group bits are needed. Mode 0660 passes; with 0640 the group may only read, so joining
    // it would not help and the udev rule is advised instead.
    const bool groupMayUse = (info.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    std::string fix;
    // The group database already lists the user, but canReadWrite has just failed on the session's
    // groups. Groups are fixed at login, so a new login is the cure, not usermod.
    if (groupMayUse && !group.empty() && contains(setup.user.configuredGroups, info.st_gid))
        fix = "You are in the group " + group + " but this session started before that: log out and back in "
              "(or run 'newgrp " + group + "').";
    else if (groupMayUse && !group.empty())
        fix = "Add yourself to the group " + group + ", then log out and back in:\n  sudo usermod -aG " + group +
              " \"$USER\"";
    else
        fix = std::string("The device's group may not read and write it; ") + kUdevRuleFix;
    // A group without a name is shown by its number.
    findings.push_back(problem("deviceAccess",
                               "this user may not read and write " + port.devicePath + " (group " +
                                   (group.empty() ? std::to_string(info.st_gid) : group) + ")",
                               fix));
    return false;
}

// The KP7 serves one program at a time: a port held elsewhere does not open for the station.
void portInUse(const DoctorSetup& setup, const PortEntry& port, std::vector<Finding>& findings)
{
    // A result means that the device is busy; its holder name may still be empty, which the advice
    // below allows for.
    const std::optional<PortFailure> busy = busyDevice(port.number, port.devicePath, setup.proc);
    if (!busy) {
        findings.push_back(ok("portInUse", "no other program holds " + port.devicePath));
        return;
    }
    // With a known holder the advice can name the program and its process number. Without one it
    // can only suggest likely programs and a command that finds the holder with more rights.
    findings.push_back(problem(
        "portInUse", portFailureReason(*busy),
        busy->holder.empty()
            ? "Close the program that uses the KP7 (another Cardwright, or a terminal program such as\n"
              "minicom or screen). 'sudo fuser -v " + port.devicePath + "' names it when another user runs it."
            : "Close " + busy->holder + " (or end it: kill " + std::to_string(busy->holderPid) +
                  "), then try again."));
}

// Process folders under /proc have names made of digits only, which sets them apart from entries
// such as "self" or "meminfo".
bool numeric(const std::string& name)
{
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Works in two steps: it first finds running ModemManager processes by name, then, if there is a
// port, asks whether one of them holds it. That gives three outcomes: not running is Ok, running
// is a Note, holding the port is a Problem.
void modemManager(const DoctorSetup& setup, const std::optional<PortEntry>& port, std::vector<Finding>& findings)
{
    std::error_code ec;
    std::vector<std::string> running;
    std::string holder;
    // With the error code, a folder that cannot be opened gives an empty loop instead of an
    // exception.
    for (const fs::directory_entry& process : fs::directory_iterator(setup.proc, ec)) {
        const std::string pid = process.path().filename().string();
        if (!numeric(pid))
            continue;
        // A process can end between the listing and this read; it is then skipped like any other
        // that does not match.
        std::optional<std::string> comm = readText(process.path() / "comm");
        // Tests for a prefix, not for equality, because the kernel ends the comm file with a line
        // end.
        if (!comm || comm->rfind("ModemManager", 0) != 0)
            continue;
        running.push_back(pid);
    }
    // The search through the holders is skipped when its result could not matter: no port, or no
    // ModemManager.
    if (port && !running.empty()) {
        for (const PortHolder& process : portHolders(port->devicePath, setup.proc))
            if (process.name.rfind("ModemManager", 0) == 0)
                holder = std::to_string(process.pid);
    }
    if (running.empty()) {
        findings.push_back(ok("modemManager", "ModemManager is not running"));
    } else if (!holder.empty()) {
        findings.push_back(problem("modemManager",
                                   "ModemManager (process " + holder + ") holds " + port->devicePath + " open",
                                   kModemManagerFix));
    } else {
        findings.push_back({"modemManager", FindingLevel::Note,
                            "ModemManager runs (process " + running.front() +
                                "); it probes new USB serial devices and can hold the KP7's port\n"
                                "for a while after the KP7 is plugged in",
                            kModemManagerFix});
    }
}

std::string joined(const std::vector<fs::path>& folders)
{
    std::string text;
    for (const fs::path& folder : folders)
        text += (text.empty() ? "" : ", ") + folder.string();
    return text;
}

void crcTable(const DoctorSetup& setup, std::vector<Finding>& findings)
{
    const std::vector<fs::path> folders = deliveredFolders(setup.places);
    std::error_code ec;
    // The first folder that has the file decides. If that copy does not load, the check reports
    // its error and does not try the later folders.
    const auto found = std::find_if(folders.begin(), folders.end(),
                                    [&ec](const fs::path& folder) { return fs::exists(folder / "tables.crc", ec); });
    const std::string reinstall = "Reinstall Cardwright; the file belongs in <prefix>/share/cardwright.";
    if (found == folders.end()) {
        findings.push_back(problem("crcTable", "tables.crc is missing (looked in " + joined(folders) + ")", reinstall));
        return;
    }
    const fs::path file = *found / "tables.crc";
    // Being present is not enough: the table is loaded, and a load without a table carries the
    // reason in error.
    const CrcTableLoad load = LoadCrcTable(file);
    if (!load.table) {
        findings.push_back(problem("crcTable", load.error, reinstall));
        return;
    }
    findings.push_back(ok("crcTable", file.string() + " is complete and consistent"));
}

void updateCodes(const DoctorSetup& setup, std::vector<Finding>& findings)
{
    const std::optional<std::string>& variable = setup.places.updateCodes;
    if (variable && !variable->empty()) {
        std::error_code ec;
        // A variable that names no folder ends the check here, even if update-code files lie in
        // one of the other folders, so that the wrong setting is what the user sees.
        if (!fs::is_directory(*variable, ec)) {
            findings.push_back(problem("updateCodes",
                                       "CARDWRIGHT_UPDATE_CODES names " + *variable +
                                           ", which is not a folder",
                                       "Point CARDWRIGHT_UPDATE_CODES at the folder that holds the ucd_*.e23 files,\n"
                                       "or unset it."));
            return;
        }
    }
    // The program's own search: the program folder as start-up finds it, the variable's folder first.
    const std::vector<fs::path> folders = updateCodeFolders(setup.places, {}, {}, programFolder(setup.places));
    std::string found;
    int count = 0;
    for (const fs::path& folder : folders) {
        std::error_code ec;
        std::vector<std::string> names;
        // A folder of the search list that does not exist gives no entries and is passed over
        // without a finding.
        for (const fs::directory_entry& file : fs::directory_iterator(folder, ec)) {
            const std::string name = file.path().filename().string();
            std::error_code typeError;
            // The name must start with "ucd_" and end in ".e23", and the entry must be a regular
            // file, so a folder of such a name is not counted.
            if (name.rfind("ucd_", 0) == 0 && file.path().extension() == ".e23" && file.is_regular_file(typeError))
                names.push_back(name);
        }
        if (names.empty())
            continue;
        // A directory listing comes in no fixed order; sorting makes the output the same on each
        // run.
        std::sort(names.begin(), names.end());
        // Counts files over all folders, so a name that lies in two folders counts twice and is
        // listed under both.
        count += static_cast<int>(names.size());
        found += "\n  " + folder.string() + ":";
        for (const std::string& name : names)
            found += " " + name;
    }
    if (count == 0) {
        findings.push_back(problem("updateCodes", "no update-code files (ucd_*.e23) found in " + joined(folders),
                                   "Statistics, initialisation and update cards need them. Copy the update-code\n"
                                   "files into <prefix>/share/cardwright, or set CARDWRIGHT_UPDATE_CODES to the\n"
                                   "folder that holds them."));
        return;
    }
    findings.push_back(ok("updateCodes", std::to_string(count) + " update-code " +
                                             (count == 1 ? "file" : "files") + " found:" + found));
}

// A file made and removed again is the only test of writing that also holds for root and for
// read-only mounts.
std::string writeProbe(const fs::path& folder)
{
    // The process number in the name keeps two runs at the same time from using the same probe
    // file.
    const fs::path probe = folder / (".cardwright-doctor-" + std::to_string(::getpid()));
    std::ofstream out(probe);
    if (!out)
        return "a file cannot be made there";
    // Closed before the removal, so that the file is no longer open when it is deleted.
    out.close();
    std::error_code ec;
    fs::remove(probe, ec);
    return {};
}

void dataFolder(const DoctorSetup& setup, std::vector<Finding>& findings)
{
    const fs::path folder = dataFolderPath(setup.places);
    if (folder.empty()) {
        findings.push_back(problem("dataFolder", "no data folder: neither XDG_DATA_HOME nor HOME is set",
                                   "Set HOME (or XDG_DATA_HOME) before starting the program."));
        return;
    }
    const std::string fix = "Make " + folder.string() + " a folder you own:\n  sudo chown -R \"$USER\" " +
                            folder.string() + "\nor set XDG_DATA_HOME to a folder you can write.";
    std::error_code ec;
    fs::path existing = folder;
    // Climbs to the nearest folder that exists, since the data folder may not have been made yet.
    // If /home/u/.local/share/cardwright is asked for and only /home/u/.local exists, the tests
    // below run on /home/u/.local. The last condition stops at the root, which is its own parent.
    while (!fs::exists(existing, ec) && existing.has_parent_path() && existing != existing.parent_path())
        existing = existing.parent_path();
    // The climb can end at a plain file, below which no folder can be made.
    if (!fs::is_directory(existing, ec)) {
        findings.push_back(problem("dataFolder", existing.string() + " is in the way: it is not a folder", fix));
        return;
    }
    // Only the probe file is made and removed; the data folder itself is not created by this
    // check.
    if (const std::string why = writeProbe(existing); !why.empty()) {
        findings.push_back(problem("dataFolder", "cannot write in " + existing.string() + ": " + why, fix));
        return;
    }
    findings.push_back(ok("dataFolder", existing == folder
                                            ? folder.string() + " is writable"
                                            : folder.string() + " will be made when it is first needed"));
}

} // namespace

// Exactly one set of bits counts, as in the kernel: the owner's, else the group's, else the
// others'. With mode 0460 the owner is refused, because 0460 & 0600 is 0400, even when the owner
// is also in the group, which has both rights. User 0 passes whatever the mode.
bool canReadWrite(uid_t owner, gid_t group, mode_t mode, const UserIdentity& user)
{
    if (user.uid == 0)
        return true;
    mode_t bits = S_IROTH | S_IWOTH;
    if (user.uid == owner)
        bits = S_IRUSR | S_IWUSR;
    else if (contains(user.sessionGroups, group))
        bits = S_IRGRP | S_IWGRP;
    return (mode & bits) == bits;
}

// The order of the calls is the order of the findings, and port has to be known before the checks
// that take it.
std::vector<Finding> runDoctor(const DoctorSetup& setup)
{
    std::vector<Finding> findings;
    const std::vector<PortEntry> entries = portMap(setup, findings);
    const std::optional<PortEntry> port = programmer(setup, entries, findings);
    // Whether another program holds the port is asked only once this user may open the device;
    // otherwise the access problem is the one to solve first.
    if (port && deviceAccess(setup, *port, findings))
        portInUse(setup, *port, findings);
    // Gets the optional port, since a running ModemManager is worth a note even while no KP7 is
    // found.
    modemManager(setup, port, findings);
    crcTable(setup, findings);
    updateCodes(setup, findings);
    dataFolder(setup, findings);
    return findings;
}

DoctorSetup systemDoctorSetup()
{
    DoctorSetup setup;
    if (const char* map = std::getenv(vlp::portmap::kPortMapVariable))
        setup.portMapVariable = map;
    setup.places = Environment::current();
    setup.user.uid = ::getuid();
    // Added by hand because getgroups need not include the effective group. A duplicate does no
    // harm, as the list is only searched for membership.
    setup.user.sessionGroups.push_back(::getegid());
    // A size of 0 asks only for the number of groups; the second call fetches them. Its result is
    // used only if it returns that same number.
    const int count = ::getgroups(0, nullptr);
    if (count > 0) {
        std::vector<gid_t> groups(static_cast<std::size_t>(count));
        if (::getgroups(count, groups.data()) == count)
            setup.user.sessionGroups.insert(setup.user.sessionGroups.end(), groups.begin(), groups.end());
    }
    // A user without an entry in the user database keeps an empty configuredGroups, and
    // deviceAccess then never gives the advice to log in again.
    if (const passwd* user = ::getpwuid(setup.user.uid)) {
        int n = 64;
        std::vector<gid_t> groups(static_cast<std::size_t>(n));
        // Room for 64 groups is tried first. When that is too small, the call returns a negative
        // value and sets n to the number needed, so the second call has enough room.
        if (::getgrouplist(user->pw_name, user->pw_gid, groups.data(), &n) < 0) {
            groups.resize(static_cast<std::size_t>(n));
            ::getgrouplist(user->pw_name, user->pw_gid, groups.data(), &n);
        }
        // Cuts the list to the groups really filled in. With 5 groups, the other 59 entries would
        // still be 0 and would read as membership of group 0.
        groups.resize(static_cast<std::size_t>(std::max(n, 0)));
        setup.user.configuredGroups = groups;
    }
    setup.groupName = [](gid_t gid) {
        // The result points to storage that a later call may overwrite, so the name is copied into
        // a string at once.
        const group* g = ::getgrgid(gid);
        return g ? std::string(g->gr_name) : std::string();
    };
    return setup;
}

} // namespace cw::cli
