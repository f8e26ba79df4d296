// Why the programmer's port does not open, in words a technician can act on. The link library only says
// that it failed; the station looks at the device the port map names: missing, held by another program,
// closed to this user, or refused for another reason.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace cw {

enum class PortFault { Missing, Busy, NoPermission, Other };

struct PortFailure {
    PortFault fault = PortFault::Other;
    int port = 0;
    std::string device; // the device path of the port map; empty when the map has no such port
    std::string holder; // Busy: the program that holds the device, when /proc tells
    int holderPid = 0;
    std::string group;  // NoPermission: a group whose members may use the device, when there is one
    std::string reason; // Other: what the system said
};

// Whether two failures have the same cause (a holder that was restarted is the same cause).
bool sameCause(const PortFailure& a, const PortFailure& b);

struct PortHolder {
    int pid = 0;
    std::string name; // /proc/<pid>/comm
};

// The processes other than this one that have device open, as far as proc lets this user look.
std::vector<PortHolder> portHolders(const std::filesystem::path& device,
                                    const std::filesystem::path& proc = "/proc");

// Busy when device is held: opened exclusively (TIOCEXCL) or locked by another open, or open in another
// process; nothing when it is free or cannot be opened for another reason.
std::optional<PortFailure> busyDevice(int port, const std::string& device,
                                      const std::filesystem::path& proc = "/proc");

// Why device (port's device; empty when the map has none) did not open.
PortFailure diagnoseDevice(int port, const std::string& device, const std::filesystem::path& proc = "/proc");

// The same for a port number, on the device the port map gives it.
PortFailure diagnosePort(int port);

// "KP7 port 65 cannot be opened"
std::string portFailureHeadline(const PortFailure& failure);
// The cause and what helps, in a sentence or two.
std::string portFailureReason(const PortFailure& failure);
// The same, ending with the pointer to cardwright-cli doctor.
std::string portFailureCause(const PortFailure& failure);
// Headline and cause in one text, for a message box or a command's error.
std::string portFailureMessage(const PortFailure& failure);

// Puts each cause of a failing port to the user once: due() is true on the first tick of a failure
// and when its cause changes; a tick on which the port opened (or no port was found) ends the failure.
class PortFailureNotice {
public:
    bool due(const std::optional<PortFailure>& failure);

private:
    std::optional<PortFailure> shown_;
};

} // namespace cw
