// The dataset edits that dataset show and the update-card commands take, in the order given:
//   --move-channel FROM:TO  --pulses CHANNEL:N  --cct-multiplier ROW:N  --cct-decimals ROW:N
//   --mdb-country HHHH  --mdb-scaling N  --mdb-decimals N
#pragma once

#include "compose/dataset_edit.h"
#include "compose/dataset_model.h"

#include <functional>
#include <optional>
#include <string>

namespace cw::cli {

using Edit = std::function<EditRefusal(DatasetModel&)>;

inline constexpr const char* kEditOptionsHelp =
    "Edits: --move-channel FROM:TO  --pulses CHANNEL:N  --cct-multiplier ROW:N  --cct-decimals ROW:N\n"
    "       --mdb-country HHHH  --mdb-scaling N  --mdb-decimals N\n";

bool isEditOption(const char* arg);
// The edit an option and its value stand for; nothing for a malformed value.
std::optional<Edit> makeEdit(const std::string& option, const std::string& value);

} // namespace cw::cli
