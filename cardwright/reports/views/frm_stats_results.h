// One validator's statistics record: its identity and counters, and a twin gauge per sensor.
#pragma once

#include "reports/log_record.h"
#include "reports/stats_record.h"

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
    // Shows statsRecords[selectedStatsRecord]; sensorNames caption the gauges.
    frmStatsResults(const StatsRecordSet& stats, const std::array<std::string, kSensorNameCount>& sensorNames,
                    QWidget* parent = nullptr);

private:
    void fillList(const StatsRecord& record);
    void setUpGauges(const StatsRecord& record, const std::array<std::string, kSensorNameCount>& sensorNames);
    ui::TwinGauge* addGauge(QWidget* area);

    std::vector<ui::TwinGauge*> gauges_;
};

} // namespace cw
