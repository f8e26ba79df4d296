// The calibration graph window: for one sensor chosen from a list, the path reading, path target and
// gain of each plotted record of a record group, with the chart saved as PNG or CSV on request.
#pragma once

#include "reports/calibration_series.h"
#include "base/prompts.h"

#include <QDialog>

#include <string>
#include <vector>

class QChartView;
class QListWidget;

namespace cw {

class frmGraphData : public QDialog {
    Q_OBJECT
public:
    frmGraphData(const LogRecordSet& set, Prompts& prompts, QWidget* parent = nullptr);

    // Keeps the group and collects its plotted records; call it before filling the sensor list.
    void SetDisplayMode(const std::string& group);

    // Replaces the sensor list and selects its first entry, which draws that sensor's chart. The list
    // should be calibrationSensorList of the plotted records: a sensor none of them holds draws nothing.
    void setSensorList(const SensorList& sensors);

    // What the chart shows now.
    const CalibrationChart& chart() const { return chart_; }
    const std::vector<PlottedRecord>& plotted() const { return plotted_; }

private:
    void drawSensor(int entry);
    void showPoint(std::size_t k);
    void savePng();
    void saveCsv();

    const LogRecordSet& set_;
    Prompts& prompts_;
    std::string group_;
    std::vector<PlottedRecord> plotted_;
    SensorList sensors_;
    CalibrationChart chart_;
    QListWidget* list_;
    QChartView* view_;
};

} // namespace cw
