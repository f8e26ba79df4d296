/*
 * Turns a serial device path, or ids given as text, into the udev rule text for that USB device.
 * UsbIdsOfTty() climbs the sysfs tree to the ids and ParseUsbIds() splits them out of a string;
 * both pass them through usbId(), so the ids they return are four lower-case hexadecimal digits.
 * UdevRule() puts its fields between quotes as they are and relies on that.
 */
#include "station/udev_rule.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <system_error>

namespace cw {

namespace fs = std::filesystem;

namespace {

// Four hexadecimal digits in lower case, else nothing: whatever else a file holds never reaches a rule.
std::optional<std::string> usbId(std::string text)
{
    // Only the end is trimmed, as for a line's stray carriage return: "1a2b " gives "1a2b", while
    // " 1a2b" keeps five characters and is refused below.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    if (text.size() != 4)
        return std::nullopt;
    for (char& c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

std::optional<std::string> readId(const fs::path& file)
{
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line))
        return std::nullopt;
    return usbId(line);
}

} // namespace

std::optional<UsbIds> ParseUsbIds(const std::string& text)
{
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    // The split is at the first colon, so "1a2b:3c4d:5" leaves "3c4d:5" as the product, six
    // characters, which usbId() refuses.
    const std::optional<std::string> vendor = usbId(text.substr(0, colon));
    const std::optional<std::string> product = usbId(text.substr(colon + 1));
    if (!vendor || !product)
        return std::nullopt;
    return UsbIds{*vendor, *product};
}

std::optional<UsbIds> UsbIdsOfTty(const fs::path& devicePath, const fs::path& sysRoot, std::string& error)
{
    const std::string name = devicePath.filename().string();
    std::error_code ec;
    // Entries under class/tty are symbolic links into the device tree, so root and device are both
    // made canonical; the prefix test and the walk below then compare real paths.
    const fs::path root = fs::canonical(sysRoot, ec);
    if (ec) {
        error = sysRoot.string() + " cannot be read: " + ec.message();
        return std::nullopt;
    }
    const fs::path link = sysRoot / "class" / "tty" / name / "device";
    const fs::path device = fs::canonical(link, ec);
    if (ec) {
        error = devicePath.string() + " is not a device the kernel lists under " + (sysRoot / "class" / "tty").string() +
                " (a pseudo-terminal, or unplugged)";
        return std::nullopt;
    }
    // Compared by path component, not by character: with a root of /sys, /sys/devices passes,
    // while /system differs in its first folder and is refused.
    if (std::mismatch(root.begin(), root.end(), device.begin(), device.end()).first != root.end()) {
        error = link.string() + " leads out of " + sysRoot.string();
        return std::nullopt;
    }
    // The tty's device is the USB interface; its parent, the USB device, carries the ids. The walk stays
    // inside the sysfs tree.
    for (fs::path folder = device; folder != root && folder.has_relative_path(); folder = folder.parent_path()) {
        // A folder that lacks either file is passed over and its parent tried; one that has both
        // but holds bad ids ends the search with an error.
        if (!fs::exists(folder / "idVendor", ec) || !fs::exists(folder / "idProduct", ec))
            continue;
        const std::optional<std::string> vendor = readId(folder / "idVendor");
        const std::optional<std::string> product = readId(folder / "idProduct");
        if (!vendor || !product) {
            error = folder.string() + " holds no valid idVendor or idProduct (four hexadecimal digits)";
            return std::nullopt;
        }
        return UsbIds{*vendor, *product};
    }
    error = devicePath.string() + " is not a USB device";
    return std::nullopt;
}

std::string UdevRule(const UsbIds& ids, const std::string& devicePath)
{
    // ATTR matches the event's own device, ATTRS its parents as well. The usb_device line tests
    // the device that carries the ids; a tty has none of its own, so its line needs the ATTRS
    // form.
    const std::string usb = "ATTR{idVendor}==\"" + ids.vendor + "\", ATTR{idProduct}==\"" + ids.product + "\"";
    const std::string parent = "ATTRS{idVendor}==\"" + ids.vendor + "\", ATTRS{idProduct}==\"" + ids.product + "\"";
    std::string text = "# KP7 card programmer, USB " + ids.vendor + ":" + ids.product;
    if (!devicePath.empty())
        text += " (" + devicePath + " when this was written)";
    text += ".\n"
            "# Made by cardwright-cli udev-rule. Install it as root:\n"
            "#   cardwright-cli udev-rule | sudo tee " + std::string(kUdevRuleFile) + "\n"
            "#   sudo udevadm control --reload && sudo udevadm trigger\n"
            "# uaccess gives the user at the seat read and write access to the KP7's serial device, without\n"
            "# the dialout group or a new login; ID_MM_DEVICE_IGNORE keeps ModemManager from probing it.\n"
            "SUBSYSTEM==\"usb\", ENV{DEVTYPE}==\"usb_device\", " + usb + ", ENV{ID_MM_DEVICE_IGNORE}=\"1\"\n"
            "SUBSYSTEM==\"tty\", " + parent + ", TAG+=\"uaccess\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"\n";
    return text;
}

} // namespace cw
