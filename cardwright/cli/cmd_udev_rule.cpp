// cardwright-cli udev-rule: prints a udev rule for the KP7 that is plugged in now, from the USB ids that
// sysfs gives for its serial device.
#include "cli/cli_util.h"
#include "cli/command.h"
#include "cli/option_args.h"
#include "station/port_discovery.h"
#include "station/udev_rule.h"
#include "vlplink/portmap/port_map.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Prints a udev rule for the programmer, built from its USB ids. With --ids the rule is made
// directly from the given text. Otherwise runUdevRule settles a port number, finds its entry in
// the port map and reads the ids of that device from sysfs. Only the rule goes to standard output
// while problems go to standard error, so the output can be piped into a rules file.
const cw::cli::Usage kUsage{
    "udev-rule", "[--port N] [--ids VVVV:PPPP] [--sysfs DIR]",
    "Prints a udev rule that lets the user at the seat use the KP7 without the dialout group and keeps\n"
    "ModemManager away from it. The USB vendor and product ids are read from sysfs for the KP7's port (N,\n"
    "else the port that 'ports' names), or taken from --ids. --sysfs reads another sysfs tree (default\n"
    "/sys). Install the rule with\n"
    "  cardwright-cli udev-rule | sudo tee /etc/udev/rules.d/70-cardwright-kp7.rules\n"
    "  sudo udevadm control --reload && sudo udevadm trigger\n"
    "It fails (1) when the KP7's USB ids cannot be read.",
    true};

// Returns the failure status so that a caller can report and leave in one statement.
int failed(const std::string& problem)
{
    std::fprintf(stderr, "cardwright-cli udev-rule: %s\n", problem.c_str());
    return cw::cli::kExitFailed;
}

int runUdevRule(int argc, char** argv)
{
    cw::cli::OptionArgs args;
    if (int done = cw::cli::parseOptionArgs(kUsage, argc, argv, {"--port", "--ids", "--sysfs"}, {}, args); done >= 0)
        return done;
    if (!args.operands.empty())
        return cw::cli::usageError(kUsage, "expected no operands");
    // This way ends here without looking for a port, so a --port or --sysfs given beside --ids has
    // no effect. The rule gets an empty device path because no device was looked up.
    if (args.values.count("--ids")) {
        const std::optional<cw::UsbIds> ids = cw::ParseUsbIds(args.value("--ids"));
        if (!ids)
            return cw::cli::usageError(kUsage, "--ids expects VVVV:PPPP, four hexadecimal digits each");
        std::fputs(cw::UdevRule(*ids, {}).c_str(), stdout);
        return cw::cli::kExitOk;
    }

    // The search runs even when --port is given; the number from the option then replaces its
    // result.
    int port = cw::programmerPort(cw::systemSerialPorts());
    if (args.values.count("--port")) {
        char* end = nullptr;
        const std::string text = args.value("--port");
        const long n = std::strtol(text.c_str(), &end, 10);
        // The empty text needs its own test, because end would then point at the terminator just
        // as it does after a good number.
        if (text.empty() || *end != '\0' || n < 1 || n > 254)
            return cw::cli::usageError(kUsage, "--port expects a number from 1 to 254");
        port = static_cast<int>(n);
    }
    // Only the search can leave 0 here, as --port takes 1 to 254. The value returned by failed()
    // is dropped in favour of the status for a missing programmer.
    if (port == 0) {
        failed("no KP7 found: plug it in (a USB serial class device, driver cdc_acm) or give --ids");
        return cw::cli::kExitNoProgrammer;
    }
    // The number alone is not enough: reading the ids needs the device path that the map entry
    // holds.
    const std::optional<vlp::portmap::PortEntry> entry = vlp::portmap::FindPort(port);
    if (!entry)
        return failed("COM" + std::to_string(port) + " is not in the port map");

    std::string error;
    const std::string sysfs = args.values.count("--sysfs") ? args.value("--sysfs") : std::string("/sys");
    const std::optional<cw::UsbIds> ids = cw::UsbIdsOfTty(entry->devicePath, sysfs, error);
    if (!ids)
        return failed(error);
    std::fputs(cw::UdevRule(*ids, entry->devicePath).c_str(), stdout);
    return cw::cli::kExitOk;
}

const cw::cli::Registration reg{{"udev-rule", "print a udev rule for the KP7 plugged in now", runUdevRule}};

} // namespace
