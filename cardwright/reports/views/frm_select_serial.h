// The statistics selection dialog: one row per statistics record of the last upload; a double click
// opens that validator's statistics.
#pragma once

#include "reports/log_record.h"
#include "reports/stats_record.h"

#include <QDialog>

class QTreeWidget;
class QTreeWidgetItem;

namespace cw {

class frmSelectSerial : public QDialog {
    Q_OBJECT
public:
    // The sensor names of logSet caption the gauges of the results window.
    frmSelectSerial(StatsRecordSet& stats, const LogRecordSet& logSet, QWidget* parent = nullptr);

    void InitList();

private:
    void openRecord(QTreeWidgetItem* item);

    StatsRecordSet& stats_;
    const LogRecordSet& logSet_;
    QTreeWidget* list_;
};

} // namespace cw
