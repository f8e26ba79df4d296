// One validator's statistics record: its identity and counters, and a twin gauge per sensor.
#pragma once

#include "reports/log_record.h"
#include "reports/stats_record.h"
#include "base/prompts.h"

#include <QDialog>

#include <array>
#include <string>
#include <vector>

namespace cw {

namespace ui {
class TwinGauge;
}

class frmStatsResults : public QDialog {
    Q_OBJECT
public:
    // Shows statsRecords[selectedStatsRecord]; sensorNames caption the gauges. With prompts the window
    // offers to export the record as CSV and JSON.
    frmStatsResults(const StatsRecordSet& stats, const std::array<std::string, kSensorNameCount>& sensorNames,
                    QWidget* parent = nullptr, Prompts* prompts = nullptr);

    // The record as the exports write it: the fields of cardwright-cli stats-json, as one JSON document
    // or as CSV lines "field,value" with the nested fields named by path ("primarySensors.0.gain").
    static std::string jsonText(const StatsRecord& record);
    static std::string csvText(const StatsRecord& record);

private:
    void fillList(const StatsRecord& record);
    void setUpGauges(const StatsRecord& record, const std::array<std::string, kSensorNameCount>& sensorNames);
    ui::TwinGauge* addGauge(QWidget* area);
    void exportAs(bool json);

    std::vector<ui::TwinGauge*> gauges_;
    StatsRecord record_;
    Prompts* prompts_;
};

} // namespace cw
