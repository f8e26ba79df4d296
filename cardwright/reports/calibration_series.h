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

// A plotted record with its number in the log list (its position in the set, from 0).
struct PlottedRecord {
    std::size_t number = 0;
    LogRecord record;
};

// The records of the group that are plotted, in record order.
std::vector<PlottedRecord> plottedRecords(const LogRecordSet& set, const std::string& group);

// The sensors a graph can show: primary sensors first, then the secondary ones. The counts are the
// largest over the plotted records, so a sensor that none of them holds is not offered; a blank record,
// which the set's maxima count with 255 sensors of each kind, holds none and is left out. The names
// stop at the 51 the set can hold.
struct SensorList {
    int primaryCount = 0;
    int secondaryCount = 0;
    std::vector<std::string> names; // as the header gives them, untrimmed
};
SensorList calibrationSensorList(const LogRecordSet& set, const std::vector<PlottedRecord>& plotted);

// The calibration of list entry `entry` in record: primary sensor entry below primaryCount, otherwise
// secondary sensor entry - primaryCount. Nothing when the record holds no such sensor.
const SensorCalibration* sensorCalibration(const LogRecord& record, int entry, int primaryCount);

// One chart row: the values of one plotted record, none where the record has no entry for the sensor.
struct CalibrationRow {
    std::size_t recordNumber = 0; // the record's number in the log list: the chart's x value
    std::uint32_t serialNumber = 0;
    std::string typeName;
    std::optional<int> pathReading;
    std::optional<int> pathTarget;
    std::optional<double> gain;
};

struct CalibrationChart {
    std::string title; // "<name> <n> samples", the name without leading and trailing spaces
    std::string sensorName; // as shown in the title
    std::vector<CalibrationRow> rows; // row k (from 1) is the k-th plotted record
};

CalibrationChart calibrationChart(const std::vector<PlottedRecord>& plotted, const std::string& sensorName, int entry,
                                  int primaryCount);

// A sensor name as lists, titles and files show it: up to a zero byte, without leading and trailing spaces.
std::string shownSensorName(const std::string& name);

// A gain with two decimal places at most: 1 for 1.00, 3.8 for 3.80, 50.07.
std::string gainText(double gain);

// What a click on the point of row k (from 1) of the chart shows: the record's number in the log list and
// its type ("159 REJECT"), as the log list's row reads; empty when there is no row k.
std::string calibrationPointText(const CalibrationChart& chart, std::size_t k);

// The title of a chart saved to a file: the validator (when all rows are of one) and the chart title,
// "Validator 128539: LEFT 40 samples".
std::string calibrationFileTitle(const CalibrationChart& chart);

// The chart as CSV (RFC 4180, UTF-8, lines ending CR LF): the file title, a header line
// "record,serial,type,sensor,pathReading,pathTarget,gain", then one line per plotted record with an empty
// field for a missing value.
std::string calibrationCsvText(const CalibrationChart& chart);

} // namespace cw
