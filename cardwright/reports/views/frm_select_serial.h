// The statistics selection dialog: one row per statistics record of the last upload; a double click
// opens that validator's statistics.
#pragma once

#include "reports/log_record.h"
#include "reports/stats_record.h"
#include "base/prompts.h"

#include <QDialog>

#include <array>
#include <string>

class QTreeWidget;
class QTreeWidgetItem;

namespace cw {

class frmSelectSerial : public QDialog {
    Q_OBJECT
public:
    // The sensor names of logSet caption the gauges of the results window. The dialog keeps its own copy
    // of both: the program's sets may be replaced while it is open.
    // With prompts the results window offers its exports.
    frmSelectSerial(StatsRecordSet stats, const LogRecordSet& logSet, QWidget* parent = nullptr,
                    Prompts* prompts = nullptr);

    void InitList();

private:
    void openRecord(QTreeWidgetItem* item);

    StatsRecordSet stats_;
    std::array<std::string, kSensorNameCount> sensorNames_;
    QTreeWidget* list_;
    Prompts* prompts_;
};

} // namespace cw
