// A udev rule for the KP7 that is plugged in: its USB vendor and product ids are read from sysfs, since
// they are known only from the device itself. The rule gives the user at the seat access to the
// programmer's serial device (no dialout group, no new login) and keeps ModemManager from probing it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace cw {

struct UsbIds {
    std::string vendor;  // four lower-case hexadecimal digits, as sysfs writes them
    std::string product;
};

// "1a2b:3c4d" or "1A2B:3C4D" -> the ids in lower case; nothing unless both are four hex digits.
std::optional<UsbIds> ParseUsbIds(const std::string& text);

// The USB device behind a serial device path (/dev/ttyACM0): from <sysRoot>/class/tty/<name>/device up
// to the first folder that holds idVendor and idProduct. error says why when there is none.
std::optional<UsbIds> UsbIdsOfTty(const std::filesystem::path& devicePath, const std::filesystem::path& sysRoot,
                                  std::string& error);

// The rules file text; devicePath (may be empty) only goes into the comment.
std::string UdevRule(const UsbIds& ids, const std::string& devicePath);

// Where the rule is meant to go.
inline constexpr const char* kUdevRuleFile = "/etc/udev/rules.d/70-cardwright-kp7.rules";

} // namespace cw
