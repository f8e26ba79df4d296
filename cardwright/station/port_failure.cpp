/*
 * Works out why a port did not open and words it for the user. diagnosePort finds the device in
 * the port map, and diagnoseDevice narrows the cause down with a stat, a trial open and a search
 * of the process folder for programs that have the device open. The result is a PortFailure, from
 * which the portFailure texts are built: headline, reason, and both joined with a hint.
 * PortFailureNotice remembers the last failure, so that repeated attempts do not report the same
 * cause again.
 */
#include "station/port_failure.h"

#include "vlplink/portmap/port_map.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cw {

namespace fs = std::filesystem;

namespace {

const char* const doctorHint = " Run cardwright-cli doctor for details.";

// Picks the process folders out of proc, which are named by process number; entries such as "self"
// or "meminfo" are passed over.
bool numeric(const std::string& name)
{
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The standard library's equivalent() refuses two device files, so the identities are compared here.
bool sameFile(const fs::path& a, const struct stat& target)
{
    struct stat info {};
    return ::stat(a.c_str(), &info) == 0 && info.st_dev == target.st_dev && info.st_ino == target.st_ino;
}

// The name is empty when comm cannot be read; the message then speaks of "another program" and
// leaves out the process number.
std::string processName(const fs::path& process)
{
    std::ifstream in(process / "comm");
    std::string name;
    std::getline(in, name);
    return name;
}

// What one open of the device shows, made the way the link opens it but without taking it.
struct Probe {
    int error = 0;          // errno of a failed open, else 0
    bool held = false;      // exclusive mode set, or a lock taken, by another open
    bool terminal = false;
};

Probe probe(const std::string& device)
{
    Probe seen;
    // O_NONBLOCK keeps the open from waiting for a carrier signal, and O_NOCTTY keeps the port
    // from becoming this program's controlling terminal.
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Saved at once, because a later library call may overwrite errno.
        seen.error = errno;
        return seen;
    }
    // Root's open passes an exclusive tty, so the flag is asked for; it is never changed here.
    int exclusive = 0;
    seen.held = ::ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
    // LOCK_NB makes a lock held elsewhere fail at once with EWOULDBLOCK instead of waiting for it.
    // Other errors say nothing about a holder and are not counted.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        seen.held = seen.held || errno == EWOULDBLOCK;
    seen.terminal = ::isatty(fd) == 1;
    ::close(fd); // also lets go of a lock this probe took
    return seen;
}

PortFailure failure(PortFault fault, int port, const std::string& device)
{
    PortFailure f;
    f.fault = fault;
    f.port = port;
    f.device = device;
    return f;
}

// Names the first holder, which is the one with the lowest process number because portHolders
// sorts them. With no holder found the failure is still Busy, only without a name.
PortFailure busy(int port, const std::string& device, const std::vector<PortHolder>& holders)
{
    PortFailure f = failure(PortFault::Busy, port, device);
    if (!holders.empty()) {
        f.holder = holders.front().name;
        f.holderPid = holders.front().pid;
    }
    return f;
}

// A group worth joining: one that may read and write the device and is not root's.
std::string usefulGroup(const std::string& device)
{
    // Both group bits are needed: mode 0660 passes, while 0640 lets the group read only and gives
    // no name.
    struct stat info {};
    if (::stat(device.c_str(), &info) != 0 || info.st_gid == 0 ||
        (info.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP))
        return {};
    group entry {};
    group* found = nullptr;
    // The entry's strings live in this buffer, so the name is returned as a copy. An entry that
    // does not fit counts as no group.
    std::vector<char> buffer(4096);
    if (::getgrgid_r(info.st_gid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    return found->gr_name;
}

PortFailure fromOpenError(int error, int port, const std::string& device, const fs::path& proc)
{
    // ENXIO and ENODEV mean that the device node exists with no device behind it, so they count as
    // Missing, like a path that is not there.
    switch (error) {
    case EACCES:
    case EPERM: {
        PortFailure f = failure(PortFault::NoPermission, port, device);
        f.group = usefulGroup(device);
        return f;
    }
    case EBUSY: return busy(port, device, portHolders(device, proc));
    case ENOENT:
    case ENOTDIR:
    case ENXIO:
    case ENODEV: return failure(PortFault::Missing, port, device);
    default: {
        PortFailure f = failure(PortFault::Other, port, device);
        f.reason = std::strerror(error);
        return f;
    }
    }
}

// One sign is enough: a busy error, an exclusive flag or lock, or a process that has the device
// open. A program that opened the port without locking it is found only by the last, and one whose
// descriptors may not be read only by the others.
std::optional<PortFailure> heldFailure(const Probe& seen, int port, const std::string& device, const fs::path& proc)
{
    const std::vector<PortHolder> holders = portHolders(device, proc);
    if (seen.error == EBUSY || seen.held || !holders.empty())
        return busy(port, device, holders);
    return std::nullopt;
}

} // namespace

// The process number is left out on purpose of comparing causes: the same program started again
// under a new number is not a new cause.
bool sameCause(const PortFailure& a, const PortFailure& b)
{
    return a.fault == b.fault && a.port == b.port && a.device == b.device && a.holder == b.holder &&
           a.group == b.group && a.reason == b.reason;
}

std::vector<PortHolder> portHolders(const fs::path& device, const fs::path& proc)
{
    std::vector<PortHolder> holders;
    struct stat target {};
    if (::stat(device.c_str(), &target) != 0)
        return holders;
    // This program may have the device open itself, and must not be reported as the one in its
    // way.
    const std::string self = std::to_string(::getpid());
    std::error_code ec;
    for (const fs::directory_entry& process : fs::directory_iterator(proc, ec)) {
        const std::string pid = process.path().filename().string();
        if (!numeric(pid) || pid == self)
            continue;
        // With an error code the iterator comes out empty instead of throwing when a folder cannot
        // be opened, as for another user's process, so the search goes on with the next one.
        std::error_code fdError;
        for (const fs::directory_entry& fd : fs::directory_iterator(process.path() / "fd", fdError)) {
            // The descriptor's link leads to the open file itself, whatever name it was opened by.
            if (sameFile(fd.path(), target)) {
                holders.push_back({std::stoi(pid), processName(process.path())});
                // One match is enough, so a process with several descriptors on the device is
                // listed once.
                break;
            }
        }
    }
    std::sort(holders.begin(), holders.end(), [](const PortHolder& a, const PortHolder& b) { return a.pid < b.pid; });
    return holders;
}

// Answers only whether the device is held. A missing device or a refused permission gives nothing
// here; diagnoseDevice is the one that names those causes.
std::optional<PortFailure> busyDevice(int port, const std::string& device, const fs::path& proc)
{
    const Probe seen = probe(device);
    if (seen.error != 0 && seen.error != EBUSY)
        return std::nullopt;
    return heldFailure(seen, port, device, proc);
}

// Goes from the plainest cause to the vaguest: no device name, no such file, a failed open, a
// holder, and only then Other. That last step is reached when the trial open worked and no holder
// was found, so its reason rests on whether the device is a terminal.
PortFailure diagnoseDevice(int port, const std::string& device, const fs::path& proc)
{
    if (device.empty())
        return failure(PortFault::Missing, port, device);
    struct stat info {};
    if (::stat(device.c_str(), &info) != 0)
        return fromOpenError(errno, port, device, proc);
    const Probe seen = probe(device);
    if (seen.error != 0)
        return fromOpenError(seen.error, port, device, proc);
    if (std::optional<PortFailure> held = heldFailure(seen, port, device, proc))
        return *held;
    PortFailure f = failure(PortFault::Other, port, device);
    f.reason = seen.terminal ? "it was probably held for a moment (it opens now)"
                             : "it is not a serial device";
    return f;
}

PortFailure diagnosePort(int port)
{
    const std::optional<vlp::portmap::PortEntry> entry = vlp::portmap::FindPort(port);
    // A port that the map does not list gives an empty path, which becomes Missing with the text
    // about the port map.
    return diagnoseDevice(port, entry ? entry->devicePath : std::string());
}

std::string portFailureHeadline(const PortFailure& failure)
{
    return "KP7 port " + std::to_string(failure.port) + " cannot be opened";
}

std::string portFailureReason(const PortFailure& failure)
{
    const std::string device = "The device " + failure.device;
    std::string cause;
    switch (failure.fault) {
    case PortFault::Missing:
        cause = failure.device.empty() ? "The port map names no device for port " + std::to_string(failure.port) + "."
                                       : device + " is missing: is the KP7 plugged in?";
        break;
    case PortFault::Busy:
        cause = device + " is busy: " +
                (failure.holder.empty()
                     ? std::string("another program holds it.")
                     : failure.holder + " (process " + std::to_string(failure.holderPid) + ") holds it.");
        break;
    case PortFault::NoPermission:
        // The group advice appears only when usefulGroup found one; otherwise the sentence goes
        // straight to the udev rule.
        cause = "No permission to use the device " + failure.device + ": " +
                (failure.group.empty() ? std::string()
                                       : "add your user to the group " + failure.group + " and log in again, or ") +
                "install the udev rule that cardwright-cli udev-rule prints.";
        break;
    case PortFault::Other: cause = device + " did not open: " + failure.reason + "."; break;
    }
    return cause;
}

std::string portFailureCause(const PortFailure& failure)
{
    return portFailureReason(failure) + doctorHint;
}

std::string portFailureMessage(const PortFailure& failure)
{
    return portFailureHeadline(failure) + ". " + portFailureCause(failure);
}

// True when there is a failure whose cause differs from the one last passed in. Passing nothing
// clears the memory, so a cause that returns is told again: Busy, Busy, nothing, Busy gives true,
// false, false, true.
bool PortFailureNotice::due(const std::optional<PortFailure>& failure)
{
    const bool changed = failure && !(shown_ && sameCause(*shown_, *failure));
    shown_ = failure;
    return changed;
}

} // namespace cw
