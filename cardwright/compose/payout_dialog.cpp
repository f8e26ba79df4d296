/*
 * Edits one entry of the payout device table through a dialog modelled as plain controls. Open
 * copies the entry into the controls, the Choose methods keep dependent controls in step with each
 * choice, and Apply checks the texts and writes them back to the entry at currentIndex. The
 * validator and the payout devices share the dialog but differ in security items and hopper
 * choice, so both Open and Apply tell them apart. The table itself is not held between the two
 * calls.
 */
#include "compose/payout_dialog.h"

#include "compose/cctalk_keys.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace cw {
namespace {

const std::string kDes = "DES";

// A chooser shows the text only when it is one of its items; otherwise it has no selection.
std::string itemOrNone(const std::vector<std::string>& items, const std::string& text)
{
    return std::find(items.begin(), items.end(), text) != items.end() ? text : std::string();
}

// The whole text must be a number from 1 to 255: "40" gives 40, while "40x", "300" and an empty
// text give 0, the value for a device not in use.
std::uint8_t addressOf(const std::string& text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    const bool whole = error == std::errc() && end == text.data() + text.size();
    return whole && value >= 1 && value <= 255 ? static_cast<std::uint8_t>(value) : 0;
}

} // namespace

const std::vector<std::string>& PayoutAddressItems()
{
    static const std::vector<std::string> items = [] {
        std::vector<std::string> list;
        for (int a = 1; a <= 255; ++a)
            list.push_back(std::to_string(a));
        return list;
    }();
    return items;
}

const std::vector<std::string>& EncryptionItems()
{
    static const std::vector<std::string> items = {kEncryptionDisabled, kEncryptionEnabled};
    return items;
}

const std::vector<std::string>& ChecksumItems()
{
    static const std::vector<std::string> items = {"8 bit", "16 bit"};
    return items;
}

const std::vector<std::string>& PayoutDeviceSecurityItems()
{
    static const std::vector<std::string> items = {"None", "Level 1", "CMF 1-1", "CMF 1-2", "CMF 1-3", "CMF 2-1", kDes};
    return items;
}

// The validator offers "Disabled" and "Enabled" where its table entry holds "DES" or another text.
// Open and Apply translate between the two.
const std::vector<std::string>& ValidatorDesItems()
{
    return EncryptionItems();
}

// An index outside the table throws std::out_of_range from at, before the dialog is built.
PayoutDialog PayoutDialog::Open(const PayoutDeviceTable& table, int index, const DatasetModel& dataset)
{
    const PayoutDevice& entry = table.at(static_cast<std::size_t>(index));
    PayoutDialog d;
    d.currentIndex = index;
    // Address 0 is shown as an empty box, which addressOf turns back into 0.
    d.address.caption = entry.address == 0 ? std::string() : std::to_string(entry.address);
    d.lblKey.caption = "BNV Key";
    d.key.caption = entry.key;
    d.checksum.caption = itemOrNone(ChecksumItems(), entry.checksum);
    d.desKey.caption = entry.desKey;
    d.hopperEnable.caption = "Enable as system hopper";
    d.hopperDisable.caption = "Disable as system hopper";
    if (index == kValidatorEntry) {
        d.frameCaption = "BNV CC1 Data";
        d.lblSecurity.caption = "DES";
        d.securityItems = ValidatorDesItems();
        d.ChooseSecurity(entry.security == kDes ? kEncryptionEnabled : kEncryptionDisabled);
        d.hopperEnable.visible = false;
        d.hopperDisable.visible = false;
        d.cover.visible = false;
    } else {
        d.frameCaption = "Payout CC1 Data " + dataset.channelValueText.at(static_cast<std::size_t>(index));
        d.lblSecurity.caption = "Security";
        d.securityItems = PayoutDeviceSecurityItems();
        d.ChooseSecurity(itemOrNone(d.securityItems, entry.security));
        d.ChooseHopper(entry.address == 0);
    }
    // While encryption is on the checksum is 16 bit, whatever the entry holds.
    d.ChooseEncryption(entry.encrypted ? kEncryptionEnabled : kEncryptionDisabled);
    return d;
}

// Turning encryption on forces the last checksum item, "16 bit", and locks the chooser. Turning it
// off only unlocks the chooser; the earlier choice does not come back.
void PayoutDialog::ChooseEncryption(const std::string& item)
{
    encryption.caption = item;
    const bool on = item == kEncryptionEnabled;
    key.visible = on;
    lblKey.visible = on;
    checksum.enabled = !on;
    if (on)
        checksum.caption = ChecksumItems().back();
}

// Serves both kinds of entry: "Enabled" is the validator's word for DES and "DES" the payout
// devices' word. Any other item hides the key box but keeps its text.
void PayoutDialog::ChooseSecurity(const std::string& item)
{
    security.caption = item;
    desKey.visible = item == kEncryptionEnabled || item == kDes;
}

// The two boxes are kept opposite to each other, and the cover is shown exactly when the device is
// disabled as a hopper.
void PayoutDialog::ChooseHopper(bool disable)
{
    hopperEnable.checked = !disable;
    hopperDisable.checked = disable;
    cover.visible = disable;
}

bool IsHexDesKey(const std::string& text)
{
    // isxdigit is undefined for negative values other than EOF, so each char is cast to unsigned
    // char first.
    return text.size() <= 16 &&
           std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

std::optional<std::string> PayoutDialog::Apply(PayoutDeviceTable& table) const
{
    PayoutDevice& entry = table.at(static_cast<std::size_t>(currentIndex));
    // Open hides the hopper boxes for the validator, so visibility tells whether the choice
    // counts. A check state that was never set is read as not disabled.
    const bool notHopper = hopperDisable.visible && hopperDisable.checked.value_or(false);
    entry.address = notHopper ? 0 : addressOf(address.text());
    entry.encrypted = encryption.text() == kEncryptionEnabled;
    // The card carries the key as six digit values, so anything but six digits is refused.
    if (entry.encrypted && !IsBnvKey(key.text()))
        return std::string(kKeyLengthMessage);
    // With encryption off the key box is hidden, and the key already in the entry is kept for the
    // next time it is turned on.
    if (entry.encrypted)
        entry.key = key.text();
    const bool des = security.text() == kEncryptionEnabled || security.text() == kDes;
    if (des && !IsHexDesKey(desKey.text()))
        return std::string(kDesKeyMessage);
    entry.checksum = checksum.text();
    entry.security = security.text();
    // The table knows only "DES", so the validator's "Enabled" is replaced here; the lists and
    // Open compare with that word. Without DES the entry keeps its old DES key.
    if (des) {
        entry.security = kDes;
        entry.desKey = desKey.text();
    }
    return std::nullopt;
}

} // namespace cw
