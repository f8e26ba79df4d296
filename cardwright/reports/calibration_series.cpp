#include "reports/calibration_series.h"

#include <algorithm>
#include <cstdio>

namespace cw {

namespace {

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
    default:
        return true;
    }
}

std::vector<LogRecord> plottedRecords(const LogRecordSet& set, const std::string& group)
{
    std::vector<LogRecord> plotted;
    for (const LogRecord& r : set.records)
        if (inRecordGroup(r, group) && plotsCalibration(r.recordType))
            plotted.push_back(r);
    return plotted;
}

SensorList calibrationSensorList(const LogRecordSet& set)
{
    SensorList list;
    for (const LogRecord& r : set.records) {
        if (r.typeName == kBlankRecordName)
            continue;
        list.primaryCount = std::max<int>(list.primaryCount, r.primarySensorCount);
        list.secondaryCount = std::max<int>(list.secondaryCount, r.secondarySensorCount);
    }
    const std::size_t count =
        std::min(static_cast<std::size_t>(list.primaryCount + list.secondaryCount), set.sensorNames.size());
    list.names.assign(set.sensorNames.begin(), set.sensorNames.begin() + static_cast<std::ptrdiff_t>(count));
    return list;
}

const SensorCalibration* sensorCalibration(const LogRecord& record, int entry, int primaryCount)
{
    if (entry < 0)
        return nullptr;
    const bool primary = entry < primaryCount;
    const std::vector<SensorCalibration>& sensors = primary ? record.primarySensors : record.secondarySensors;
    const auto index = static_cast<std::size_t>(primary ? entry : entry - primaryCount);
    return index < sensors.size() ? &sensors[index] : nullptr;
}

CalibrationChart calibrationChart(const std::vector<LogRecord>& plotted, const std::string& sensorName, int entry,
                                  int primaryCount)
{
    CalibrationChart chart;
    chart.title = shownSensorName(sensorName) + " " + std::to_string(plotted.size()) + " samples";
    chart.rows.reserve(plotted.size());
    for (const LogRecord& r : plotted) {
        CalibrationRow row;
        row.typeName = r.typeName;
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
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.')
        s.pop_back();
    return s;
}

std::string calibrationPointText(const CalibrationChart& chart, std::size_t k)
{
    if (k < 1 || k > chart.rows.size())
        return {};
    return std::to_string(k) + " " + chart.rows[k - 1].typeName;
}

std::string calibrationCsvText(const CalibrationChart& chart)
{
    std::string text = chart.title + "\r\n";
    for (std::size_t k = 0; k < chart.rows.size(); ++k) {
        const CalibrationRow& row = chart.rows[k];
        text += std::to_string(k + 1) + "," + row.typeName + "," + optionalText(row.pathReading) + "," +
                optionalText(row.pathTarget) + "," + (row.gain ? gainText(*row.gain) : std::string()) + "\r\n";
    }
    return text;
}

} // namespace cw
