/*
 * Builds the log list's cells and its CSV text from a LogRecordSet. logListRow makes the cells of
 * one record, and logCsvText writes the column headers and then each such row through
 * appendCsvLine, which leaves the quoting to csvField.
 */
#include "reports/log_csv.h"

#include <algorithm>

namespace cw {

const std::array<LogListColumn, kLogListColumnCount> kLogListColumns = {{
    {"Record No", 600},
    {"Time Index", 800},
    {"Serial No", 800},
    {"Firmware", 1800},
    {"Dataset", 1200},
    {"Interface", 800},
    {"Log Type", 2800},
    {"Record Data", 1800},
    {"Dip", 600},
}};

namespace {

template <typename Cells>
void appendCsvLine(std::string& out, const Cells& cells)
{
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i != 0)
            out += ',';
        out += csvField(cells[i]);
    }
    out += "\r\n";
}

} // namespace

std::string dipSwitchText(std::uint8_t dip)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    // The high digit is left out when zero: 0x3F gives "3F", 0x0A gives "A" and 0 gives "0".
    if (dip >= 16)
        text += digits[dip >> 4];
    text += digits[dip & 15];
    return text;
}

std::string logListRowKey(std::size_t index)
{
    return "NRC" + std::to_string(index);
}

LogListRow logListRow(const LogRecordSet& set, std::size_t index)
{
    // at() throws std::out_of_range for an index past the last record.
    const LogRecord& r = set.records.at(index);
    // The cells must stand in the order of kLogListColumns, since headers and cells are matched by
    // position alone.
    return {std::to_string(index), std::to_string(r.timeIndex), std::to_string(r.serialNumber),
            r.firmware,            r.dataset,                   r.interfaceName,
            r.typeName,            r.detail,                    dipSwitchText(r.dipSwitch)};
}

std::string logCsvText(const LogRecordSet& set)
{
    std::array<std::string, kLogListColumnCount> headers;
    for (std::size_t i = 0; i < headers.size(); ++i)
        headers[i] = kLogListColumns[i].header;
    std::string out;
    out.reserve((set.records.size() + 1) * 120);
    appendCsvLine(out, headers);
    for (std::size_t i = 0; i < set.records.size(); ++i)
        appendCsvLine(out, logListRow(set, i));
    return out;
}

} // namespace cw
