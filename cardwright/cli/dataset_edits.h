// The dataset edits that dataset show and the update-card commands take, in the order given:
//   --move-channel FROM:TO  --pulses CHANNEL:N  --cct-multiplier ROW:N  --cct-decimals ROW:N
//   --mdb-country HHHH  --mdb-scaling N  --mdb-decimals N
// They follow the pages' rules: only channels with faces are moved or given pulses, and a move onto a
// channel that pays another value needs --merge (the page asks first).
#pragma once

#include "compose/dataset_edit.h"
#include "compose/dataset_model.h"
#include "compose/payout_devices.h"

#include <functional>
#include <optional>
#include <string>

namespace cw::cli {

struct EditTarget {
    DatasetModel& model;
    PayoutDeviceTable* payouts = nullptr; // a moved channel takes its payout device along
    bool merge = false;                   // --merge
};

using Edit = std::function<EditRefusal(EditTarget&)>;

inline constexpr const char* kEditOptionsHelp =
    "Edits: --move-channel FROM:TO  --pulses CHANNEL:N  --cct-multiplier ROW:N  --cct-decimals ROW:N\n"
    "       --mdb-country HHHH  --mdb-scaling N  --mdb-decimals N\n"
    "       --merge   let --move-channel move onto a channel that pays another value\n";

bool isEditOption(const char* arg);
// The edit an option and its value stand for; nothing for a malformed value.
std::optional<Edit> makeEdit(const std::string& option, const std::string& value);

} // namespace cw::cli
