/*
 * Serves the report commands from argument to output. A loader reads a whole raw record file,
 * takes the sensor names from its header and decodes the records one by one into a set. The
 * validator helpers work on a loaded log set, and the row writers put finished ReportRow lists out
 * as text or JSON.
 */
#include "cli/report_cli.h"

#include "reports/card_log_header.h"

#include <algorithm>
#include <cstring>

namespace cw::cli {

std::vector<char*> takeOption(int argc, char** argv, const char* name, std::optional<std::string>& value)
{
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        // A name in last place has no value and stays in the rest, for the later argument check to
        // judge. When the option is repeated, the last value wins.
        if (std::strcmp(argv[i], name) == 0 && i + 1 < argc)
            value = argv[++i];
        else
            rest.push_back(argv[i]);
    }
    return rest;
}

bool loadLogRecordSet(const Usage& usage, const std::string& path, LogRecordSet& set)
{
    RawRecordFile file;
    if (!loadWholeRawFile(usage, path, file))
        return false;
    // A packet-log card's records are traffic, not log records: decoded as log records they would be
    // nonsense reported as success.
    if (parseCardLogHeader(file.header).isPacketLog) {
        fileError(usage, path, "a packet-log record file holds traffic, not log records; read it with "
                               "'cardwright-cli packet-log'");
        return false;
    }
    // Done before the loop, because each decodeLogRecord call is handed the set along with its
    // record.
    readSensorNames(file.header, set);
    set.records.resize(file.recordCount());
    for (std::size_t i = 0; i < set.records.size(); ++i)
        decodeLogRecord(file.record(i), set.records[i], set);
    // Comes last, once the records it sums up are decoded.
    rebuildLogSummary(set);
    return true;
}

std::string validatorList(const LogRecordSet& set)
{
    std::string text;
    for (const std::uint32_t serial : validatorSerials(set))
        text += (text.empty() ? "" : ", ") + std::to_string(serial);
    return text.empty() ? "none" : text;
}

std::optional<std::string> recordGroupOption(const Usage& usage, const std::string& path, const LogRecordSet& set,
                                             const std::optional<std::string>& option)
{
    if (!option || *option == "all")
        return std::string(kShowAllRecords);
    // The comparison is between texts, so "0128539" does not name validator 128539.
    for (const std::uint32_t serial : validatorSerials(set))
        if (*option == std::to_string(serial))
            return option;
    std::fprintf(stderr, "cardwright-cli %s: no records of validator %s in %s (validators: %s)\n", usage.command,
                 option->c_str(), path.c_str(), validatorList(set).c_str());
    return std::nullopt;
}

bool loadStatsRecordSet(const Usage& usage, const std::string& path, StatsRecordSet& set, LogRecordSet& names)
{
    RawRecordFile file;
    if (!loadWholeRawFile(usage, path, file))
        return false;
    readSensorNames(file.header, names);
    set.statsRecords.resize(file.recordCount());
    for (std::size_t i = 0; i < set.statsRecords.size(); ++i)
        decodeStatsRecord(file.record(i), set.statsRecords[i]);
    return true;
}

void printReportRows(std::FILE* out, const std::vector<ReportRow>& rows)
{
    std::size_t width = 0;
    for (const ReportRow& row : rows)
        width = std::max(width, row.text.size());
    for (const ReportRow& row : rows) {
        std::string line = row.text;
        // Values start two columns after the longest text: with a longest text of 12, a text of 5
        // gets 12 + 2 - 5 = 9 spaces.
        if (!row.value.empty())
            line += std::string(width + 2 - row.text.size(), ' ') + row.value;
        // Cuts trailing blanks. On a line of nothing but blanks find_last_not_of gives npos, npos
        // + 1 wraps to 0, and the whole line is erased.
        line.erase(line.find_last_not_of(' ') + 1);
        std::fprintf(out, "%s\n", line.c_str());
    }
}

void writeReportRows(JsonWriter& json, const std::vector<ReportRow>& rows)
{
    json.beginArray();
    for (const ReportRow& row : rows) {
        // The key decides whether a row is left out, so a row with text but no key is skipped as
        // well.
        if (row.key.empty())
            continue;
        json.beginObject().key("key").value(row.key).key("text").value(row.text);
        json.key("value");
        if (row.counter)
            json.figure(row.value.empty() ? "0" : row.value);
        else if (row.value.empty())
            json.null();
        else
            json.value(row.value);
        // The row's bold mark is what JSON readers get as "header".
        json.key("header").value(row.bold).endObject();
    }
    json.endArray();
}

} // namespace cw::cli
