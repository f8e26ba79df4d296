/*
 * Turns the records of a log group into the chart of one sensor and into its text and CSV forms.
 * The result of plottedRecords feeds both calibrationSensorList and calibrationChart; an entry of
 * that list and its primaryCount go to the chart, which looks each record up through
 * sensorCalibration. The title, point and CSV functions work from the finished chart alone.
 */
#include "reports/calibration_series.h"

#include "reports/log_csv.h"

#include <algorithm>
#include <cstdio>

namespace cw {

namespace {

// An empty string keeps a missing value distinct from a measured 0 in the CSV.
template <typename T>
std::string optionalText(const std::optional<T>& value)
{
    return value ? std::to_string(*value) : std::string();
}

} // namespace

bool plotsCalibration(std::uint8_t recordType)
{
    switch (recordType) {
    case 5:  // CASHBOX_REMOVED
    case 6:  // CASHBOX_REPLACED
    case 7:  // PATH_OPEN
    case 8:  // PATH_CLOSED
    case 9:  // POWER_UP
    case 81: // INTERFACE_CHANGE
        return false;
    // A type not listed above is plotted, so a further event type without calibration data has to
    // be added to the cases.
    default:
        return true;
    }
}

std::vector<PlottedRecord> plottedRecords(const LogRecordSet& set, const std::string& group)
{
    std::vector<PlottedRecord> plotted;
    for (std::size_t i = 0; i < set.records.size(); ++i) {
        const LogRecord& r = set.records[i];
        // The number is the position in the whole set: keeping records 0, 3 and 4 gives numbers 0,
        // 3 and 4, not 0, 1 and 2.
        if (inRecordGroup(r, group) && plotsCalibration(r.recordType))
            plotted.push_back({i, r});
    }
    return plotted;
}

SensorList calibrationSensorList(const LogRecordSet& set, const std::vector<PlottedRecord>& plotted)
{
    SensorList list;
    for (const PlottedRecord& p : plotted) {
        const LogRecord& r = p.record;
        if (r.typeName == kBlankRecordName)
            continue;
        list.primaryCount = std::max<int>(list.primaryCount, r.primarySensorCount);
        list.secondaryCount = std::max<int>(list.secondaryCount, r.secondarySensorCount);
    }
    // Only the names are cut to what the set holds: counts of 30 and 25 with 51 names keep both
    // counts but list 51 names.
    const std::size_t count =
        std::min(static_cast<std::size_t>(list.primaryCount + list.secondaryCount), set.sensorNames.size());
    list.names.assign(set.sensorNames.begin(), set.sensorNames.begin() + static_cast<std::ptrdiff_t>(count));
    return list;
}

const SensorCalibration* sensorCalibration(const LogRecord& record, int entry, int primaryCount)
{
    if (entry < 0)
        return nullptr;
    // The split is the list's primaryCount, not the record's own: with 4 in the list, a record
    // holding 2 primary sensors gives nothing for entry 2, and entry 5 is secondary sensor 1.
    const bool primary = entry < primaryCount;
    const std::vector<SensorCalibration>& sensors = primary ? record.primarySensors : record.secondarySensors;
    const auto index = static_cast<std::size_t>(primary ? entry : entry - primaryCount);
    // Points into record, so it is valid only while that record lives and its sensor vectors are
    // unchanged.
    return index < sensors.size() ? &sensors[index] : nullptr;
}

CalibrationChart calibrationChart(const std::vector<PlottedRecord>& plotted, const std::string& sensorName, int entry,
                                  int primaryCount)
{
    CalibrationChart chart;
    chart.sensorName = shownSensorName(sensorName);
    // A sensor without a name gets no leading blank.
    chart.title = (chart.sensorName.empty() ? "" : chart.sensorName + " ") + std::to_string(plotted.size()) + " samples";
    chart.rows.reserve(plotted.size());
    for (const auto& [number, r] : plotted) {
        CalibrationRow row;
        row.recordNumber = number;
        row.serialNumber = r.serialNumber;
        row.typeName = r.typeName;
        // A record without this sensor still gets its row, with the values left unset, so row
        // positions keep matching plotted.
        if (const SensorCalibration* c = sensorCalibration(r, entry, primaryCount)) {
            row.pathReading = c->pathReading;
            row.pathTarget = c->pathTarget;
            row.gain = c->gain;
        }
        chart.rows.push_back(std::move(row));
    }
    return chart;
}

// A header name is padded with spaces, but a zero byte ends it as it ends it on screen.
std::string shownSensorName(const std::string& name)
{
    const std::string text = name.substr(0, name.find('\0'));
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string gainText(double gain)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", gain);
    std::string s = text;
    // 3.80 loses one zero; 1.00 loses two and then the point below. Zeros before the point stay,
    // so 100.00 gives 100.
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.')
        s.pop_back();
    return s;
}

std::string calibrationPointText(const CalibrationChart& chart, std::size_t k)
{
    // Zero is refused here because k - 1 would wrap around.
    if (k < 1 || k > chart.rows.size())
        return {};
    const CalibrationRow& row = chart.rows[k - 1];
    return std::to_string(row.recordNumber) + " " + row.typeName;
}

std::string calibrationFileTitle(const CalibrationChart& chart)
{
    // The empty test comes first: all_of is true for no rows, and front() needs one.
    const bool oneValidator =
        !chart.rows.empty() && std::all_of(chart.rows.begin(), chart.rows.end(), [&](const CalibrationRow& row) {
            return row.serialNumber == chart.rows.front().serialNumber;
        });
    return oneValidator ? "Validator " + std::to_string(chart.rows.front().serialNumber) + ": " + chart.title
                        : chart.title;
}

std::string calibrationCsvText(const CalibrationChart& chart)
{
    std::string text = csvField(cardTextUtf8(calibrationFileTitle(chart))) + "\r\n";
    text += "record,serial,type,sensor,pathReading,pathTarget,gain\r\n";
    const std::string sensor = csvField(cardTextUtf8(chart.sensorName));
    for (const CalibrationRow& row : chart.rows) {
        text += std::to_string(row.recordNumber) + "," + std::to_string(row.serialNumber) + "," +
                csvField(cardTextUtf8(row.typeName)) + "," + sensor + "," + optionalText(row.pathReading) + "," +
                optionalText(row.pathTarget) + "," + (row.gain ? gainText(*row.gain) : std::string()) + "\r\n";
    }
    return text;
}

} // namespace cw
