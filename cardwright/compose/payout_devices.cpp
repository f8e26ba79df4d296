/*
 * Holds the rules of the payout device table: its start values, what happens when a channel moves,
 * and how entries become list rows. Drawing is also the step that brings the table in line with
 * the dataset, because it clears addresses before it builds the payout rows. The table belongs to
 * the caller and is changed in place.
 */
#include "compose/payout_devices.h"

namespace cw {
namespace {

const std::string kEnabled = "Enabled";
const std::string kDisabled = "Disabled";
const std::string kNone = "-";
const std::string kDes = "DES";

// "BNV Encrypt", "BNV Key", "Checksum": an encrypting device always talks with 16-bit checksums.
void appendEncryption(std::vector<std::string>& cells, const PayoutDevice& device)
{
    if (device.encrypted)
        cells.insert(cells.end(), {kEnabled, device.key, "16 bit"});
    else
        cells.insert(cells.end(), {kDisabled, kNone, device.checksum});
}

// The validator's security is shown as on or off: any text other than "DES" gives "Disabled" and a
// dash for the key.
PayoutRow validatorRow(const PayoutDevice& device)
{
    PayoutRow row{kValidatorEntry, {std::to_string(device.address)}};
    appendEncryption(row.cells, device);
    const bool des = device.security == kDes;
    row.cells.push_back(des ? kEnabled : kDisabled);
    row.cells.push_back(des ? device.desKey : kNone);
    return row;
}

// Address 0 gives "None" and five dashes, so the row still has its seven cells. The device's other
// settings stay in the table.
PayoutRow payoutRow(int entry, const std::string& note, const PayoutDevice& device)
{
    PayoutRow row{entry, {note}};
    if (device.address == 0) {
        row.cells.insert(row.cells.end(), {"None", kNone, kNone, kNone, kNone, kNone});
        return row;
    }
    row.cells.push_back(std::to_string(device.address));
    appendEncryption(row.cells, device);
    row.cells.push_back(device.security);
    row.cells.push_back(device.security == kDes ? device.desKey : kNone);
    return row;
}

} // namespace

PayoutDeviceTable PayoutStartValues(const CcTalkKeys& keys)
{
    PayoutDeviceTable table;
    table[kValidatorEntry] = {40, true, keys.bnvKey, "16 bit", "None", keys.desKey};
    // Channel k starts at address k + 2, so channels 1 to 8 get 3 to 10. Entries after 8 keep
    // address 0.
    for (int k = 1; k <= 8; ++k)
        table[k] = {static_cast<std::uint8_t>(k + 2), false, keys.bnvKey, "8 bit", "Level 1", keys.desKey};
    return table;
}

bool HasPayoutRow(const DatasetModel& dataset, int k)
{
    // The range test must come first, since k indexes both arrays after it.
    return k >= 1 && k <= kChannels && dataset.channelPresent[k] && !dataset.channelValueText[k].empty();
}

void MovePayoutDevice(PayoutDeviceTable& table, const DatasetModel& dataset, int from, int to)
{
    if (from < 1 || from > kChannels || to < 1 || to > kChannels || from == to || dataset.channelPresent[to])
        return;
    table[static_cast<std::size_t>(to)] = table[static_cast<std::size_t>(from)];
}

PayoutLists ShowPayoutOptions(PayoutDeviceTable& table, const DatasetModel& dataset)
{
    PayoutLists lists;
    lists.validator = validatorRow(table[kValidatorEntry]);
    int highest = 0;
    // This pass also finds the last channel with faces, where the row loop below can stop.
    for (int k = 1; k <= kChannels; ++k) {
        if (!dataset.channelPresent[k])
            table[k].address = 0;
        else
            highest = k;
    }
    for (int k = 1; k <= highest; ++k)
        if (HasPayoutRow(dataset, k))
            lists.payouts.push_back(payoutRow(k, dataset.channelValueText[k], table[k]));
    return lists;
}

} // namespace cw
