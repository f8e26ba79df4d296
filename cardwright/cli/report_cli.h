// Helpers of the report commands of cardwright-cli (log-csv, stats-json, transactions, stats-show): one option with a value
// beside the file operand, record sets decoded from raw record files, and two-column lists as text.
#pragma once

#include "cli/cli_util.h"
#include "cli/json_output.h"
#include "reports/log_record.h"
#include "reports/report_row.h"
#include "reports/stats_record.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace cw::cli {

// Removes "<name> VALUE" from argv (argv[0] the command name) and returns the rest for checkArguments.
std::vector<char*> takeOption(int argc, char** argv, const char* name, std::optional<std::string>& value);

// The audit-log records of a raw record file with the sensor names of its header block.
bool loadLogRecordSet(const Usage& usage, const std::string& path, LogRecordSet& set);

// The record group that --group names: "all" or no option is "Show All"; a serial number must be one of
// the file's validators, else "no records of validator 999 in day.nrc (validators: 128539, 128540)" is
// printed and nothing is returned.
std::optional<std::string> recordGroupOption(const Usage& usage, const std::string& path, const LogRecordSet& set,
                                             const std::optional<std::string>& option);

// "128539, 128540": the file's validators, for messages.
std::string validatorList(const LogRecordSet& set);

// The statistics records of a raw record file; the sensor names of its header block go to sensorNames.
bool loadStatsRecordSet(const Usage& usage, const std::string& path, StatsRecordSet& set, LogRecordSet& names);

// One row a line, the values aligned in a second column; an empty row prints an empty line.
void printReportRows(std::FILE* out, const std::vector<ReportRow>& rows);

// The same rows as a JSON array of {"key", "text", "value", "header"}; spacer rows are left out. A
// count is a JSON number (0 where the list leaves it empty); another value is a string, null where
// there is none.
void writeReportRows(JsonWriter& json, const std::vector<ReportRow>& rows);

} // namespace cw::cli
