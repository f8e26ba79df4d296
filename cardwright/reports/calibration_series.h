// The calibration graphs of a record group: which records are plotted, which sensors can be chosen, and
// the path reading, path target and gain of one sensor from record to record.
#pragma once

#include "reports/log_record.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace cw {

// Cash box, path and power events and interface changes say nothing about a sensor's calibration.
bool plotsCalibration(std::uint8_t recordType);

// The records of the group that are plotted, in record order.
std::vector<LogRecord> plottedRecords(const LogRecordSet& set, const std::string& group);

// The sensors a graph can show: primary sensors first, then the secondary ones. The counts are the
// largest over the records that hold sensor data; a blank record, which the set's maxima count with 255
// sensors of each kind, holds none and is left out. The names stop at the 51 the set can hold.
struct SensorList {
    int primaryCount = 0;
    int secondaryCount = 0;
    std::vector<std::string> names; // as the header gives them, untrimmed
};
SensorList calibrationSensorList(const LogRecordSet& set);

// The calibration of list entry `entry` in record: primary sensor entry below primaryCount, otherwise
// secondary sensor entry - primaryCount. Nothing when the record holds no such sensor.
const SensorCalibration* sensorCalibration(const LogRecord& record, int entry, int primaryCount);

// One chart row: the values of one plotted record, none where the record has no entry for the sensor.
struct CalibrationRow {
    std::string typeName;
    std::optional<int> pathReading;
    std::optional<int> pathTarget;
    std::optional<double> gain;
};

struct CalibrationChart {
    std::string title; // "<name> <n> samples", the name without leading and trailing spaces
    std::vector<CalibrationRow> rows; // row k (from 1) is the k-th plotted record
};

CalibrationChart calibrationChart(const std::vector<LogRecord>& plotted, const std::string& sensorName, int entry,
                                  int primaryCount);

// A sensor name as lists, titles and files show it: up to a zero byte, without leading and trailing spaces.
std::string shownSensorName(const std::string& name);

// A gain with two decimal places at most: 1 for 1.00, 3.8 for 3.80, 50.07.
std::string gainText(double gain);

// What a click on point k (from 1) of the chart shows: "k typeName"; empty when there is no row k.
std::string calibrationPointText(const CalibrationChart& chart, std::size_t k);

// The chart as CSV: the title line, then "row,type,pathReading,pathTarget,gain" for each plotted record,
// a missing value left empty; lines end CR LF.
std::string calibrationCsvText(const CalibrationChart& chart);

} // namespace cw
