// Which card records an upload reads, and in which order: the oldest record first.
#pragma once

#include "reports/card_log_header.h"

#include <cstdint>
#include <vector>

namespace cw {

// Record indices (from 1) for `count` records of a card with the given header.
// A wrapped card is read from firstIndex + 1 to the end and then from record 1, the counter returning
// to 0 whenever it has reached count (also at the start, when the last write filled the last record). A card that is not wrapped holds its records at firstIndex + 1 to
// nextIndex, so they are read straight through, whatever firstIndex is.
std::vector<uint32_t> UploadOrder(const CardLogHeader& header, uint32_t count);

} // namespace cw
