// "Set CC1 Options": the dialog that edits one entry of the payout device table — the validator (entry 0)
// or the payout device of one channel. It is made afresh for each double click; the choosers' texts live
// in the controls' captions ("" where a chooser has no selection).
#pragma once

#include "compose/dataset_model.h"
#include "compose/payout_devices.h"
#include "base/control_model.h"

#include <optional>
#include <string>
#include <vector>

namespace cw {

inline constexpr const char* kKeyLengthMessage = "ccTalk key is 6 digits";
inline constexpr const char* kDesKeyMessage = "DES key is hexadecimal digits (0-9, A-F)";

// A DES key the card can carry: up to 16 hexadecimal digits (missing ones are 0).
bool IsHexDesKey(const std::string& text);
inline constexpr const char* kEncryptionEnabled = "Enabled";
inline constexpr const char* kEncryptionDisabled = "Disabled";

const std::vector<std::string>& PayoutAddressItems();        // "1" .. "255"
const std::vector<std::string>& EncryptionItems();           // "Disabled", "Enabled"
const std::vector<std::string>& ChecksumItems();             // "8 bit", "16 bit"
const std::vector<std::string>& PayoutDeviceSecurityItems(); // "None", "Level 1", "CMF 1-1" ... "DES"
const std::vector<std::string>& ValidatorDesItems();         // "Disabled", "Enabled"

struct PayoutDialog {
    int currentIndex = 0;
    std::string frameCaption;               // "BNV CC1 Data" or "Payout CC1 Data " + the channel's value text
    std::vector<std::string> securityItems; // the security chooser's items
    Control address;
    Control encryption;
    Control lblKey, key;
    Control checksum;
    Control lblSecurity, security;
    Control desKey;
    Control hopperEnable, hopperDisable; // "Enable as system hopper", "Disable as system hopper"
    Control cover;                       // the panel over the settings of a device that is not a hopper

    // The controls filled from entry index (0..16).
    static PayoutDialog Open(const PayoutDeviceTable& table, int index, const DatasetModel& dataset);

    void ChooseEncryption(const std::string& item);
    void ChooseSecurity(const std::string& item);
    void ChooseHopper(bool disable);

    // "&Apply" on entry currentIndex. A refused key gives the message; address and encryption are stored
    // by then, the rest of the entry is unchanged and the dialog stays open. A DES key that is not
    // hexadecimal is refused the same way, before the checksum and security are stored.
    std::optional<std::string> Apply(PayoutDeviceTable& table) const;
};

} // namespace cw
