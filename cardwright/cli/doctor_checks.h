// The checks of cardwright-cli doctor: what keeps a new Linux user from reaching the KP7 or from
// making cards, each with how to fix it. Every path, variable and the user's identity come in through
// DoctorSetup, so the checks run the same on a made-up system tree.
#pragma once

#include "app/locations.h"
#include "cards/crc_table.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace cw::cli {

struct UserIdentity {
    uid_t uid = 0;
    std::vector<gid_t> sessionGroups;    // the groups this process runs with, the primary one included
    std::vector<gid_t> configuredGroups; // the groups the group database gives the user (after a new login)
};

struct DoctorSetup {
    std::optional<std::string> portMapVariable;     // VLPLINK_PORTS
    Environment places; // XDG_DATA_HOME, HOME, CARDWRIGHT_UPDATE_CODES and the executable's folder
    std::filesystem::path sysClassTty = "/sys/class/tty";
    std::filesystem::path devDir = "/dev";
    std::filesystem::path proc = "/proc";
    UserIdentity user;
    std::function<std::string(gid_t)> groupName; // "" when the group has no name
};

// The setup of this process: its environment, executable, user and the real /sys, /dev and /proc.
DoctorSetup systemDoctorSetup();

enum class FindingLevel { Ok, Note, Problem };

struct Finding {
    const char* check; // "portMap", "programmer", "deviceAccess", "portInUse", "modemManager", "crcTable",
                       // "updateCodes", "dataFolder"
    FindingLevel level;
    std::string text;
    std::string fix; // empty when there is nothing to do
};

std::vector<Finding> runDoctor(const DoctorSetup& setup);

// Whether the user may read and write a file of this owner, group and mode.
bool canReadWrite(uid_t owner, gid_t group, mode_t mode, const UserIdentity& user);

} // namespace cw::cli
