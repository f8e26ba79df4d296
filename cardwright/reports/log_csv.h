// The log list of the log results window and its CSV export: nine columns, one row per record.
#pragma once

#include "base/bytes.h"
#include "base/csv.h"
#include "reports/log_record.h"

#include <array>
#include <string>

namespace cw {

struct LogListColumn {
    const char* header;
    int widthTwips;
};

inline constexpr std::size_t kLogListColumnCount = 9;
extern const std::array<LogListColumn, kLogListColumnCount> kLogListColumns;

using LogListRow = std::array<std::string, kLogListColumnCount>;

// Cell texts of record number index, exactly as the list shows them.
LogListRow logListRow(const LogRecordSet& set, std::size_t index);

// "NRC" followed by the record number.
std::string logListRowKey(std::size_t index);

// Dip switch in upper-case hexadecimal without leading zeros.
std::string dipSwitchText(std::uint8_t dip);

// Header line and one line per record, each ending CR LF. A cell holding a comma, a double quote or a
// line break is quoted (RFC 4180) so it cannot shift the columns; every other cell is written as shown.
std::string logCsvText(const LogRecordSet& set);

} // namespace cw
