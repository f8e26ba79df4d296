// The ccTalk payout devices of the "CC1" interface: entry 0 is the validator itself ("BNV"), entry k the
// payout device that pays channel k. The table lives as long as the main window; a new dataset does not
// replace it, but entries of channels without faces lose their address whenever the lists are drawn.
#pragma once

#include "compose/cctalk_keys.h"
#include "compose/dataset_model.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace cw {

inline constexpr int kPayoutDevices = 17;
inline constexpr int kValidatorEntry = 0;

struct PayoutDevice {
    std::uint8_t address = 0; // 0: not used as a system hopper
    bool encrypted = false;   // "BNV Encrypt"
    std::string key;          // 6-digit BNV key
    std::string checksum;     // "8 bit" or "16 bit"
    std::string security;     // payout devices: "None", "Level 1", "CMF 1-1" ... "DES"; validator: "DES", "None", "Disabled"
    std::string desKey;       // 16 hexadecimal digits

    bool operator==(const PayoutDevice&) const = default;
};

using PayoutDeviceTable = std::array<PayoutDevice, kPayoutDevices>;

// The values the table starts with when the main window opens.
PayoutDeviceTable PayoutStartValues(const CcTalkKeys& keys = {});

struct PayoutRow {
    int entry = 0;                  // the table entry the row stands for
    std::vector<std::string> cells; // in column order
};

// What the "Validator Options" and "Payout Options" lists show.
struct PayoutLists {
    PayoutRow validator;            // "Address", "BNV Encrypt", "BNV Key", "Checksum", "DES", "DES Key"
    std::vector<PayoutRow> payouts; // "Note", "Address", "BNV Encrypt", "BNV Key", "Checksum", "Security", "DES Key"
};

// Whether the payout list has a row for channel k and a "CC1" card a record: the channel has faces and a
// value text (both filled when the note tree is drawn).
bool HasPayoutRow(const DatasetModel& dataset, int k);

// Before a channel moves: onto a channel without faces its payout device goes along; onto one with faces
// the target keeps its own. (The source loses its address when the lists are drawn next.)
void MovePayoutDevice(PayoutDeviceTable& table, const DatasetModel& dataset, int from, int to);

// Takes the address of every channel without faces (channelPresent, filled when the note tree is drawn)
// and returns the two lists' rows.
PayoutLists ShowPayoutOptions(PayoutDeviceTable& table, const DatasetModel& dataset);

} // namespace cw
