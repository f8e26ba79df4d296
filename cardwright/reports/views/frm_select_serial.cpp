/*
 * Lists the records of a statistics set, one row each, and shows the results window for a
 * double-clicked row. The constructor leaves the list empty; InitList has to run before there is
 * anything to pick. openRecord then turns the row into selectedStatsRecord in the dialog's own
 * set, from which frmStatsResults takes the record to show.
 */
#include "reports/views/frm_select_serial.h"

#include "reports/views/frm_stats_results.h"
#include "reports/views/report_widgets.h"
#include "ui/anchors.h"

namespace cw {

frmSelectSerial::frmSelectSerial(StatsRecordSet stats, const LogRecordSet& logSet, QWidget* parent, Prompts* prompts)
    : QDialog(parent)
    , stats_(std::move(stats))
    , sensorNames_(logSet.sensorNames)
    , prompts_(prompts)
{
    setObjectName(QStringLiteral("frmSelectSerial"));
    ui::makeReportDialog(this, QStringLiteral("Select serial number to view..."), 8160, 5700);
    QGroupBox* frame = ui::addFrame(this, QString(), 120, 0, 7932, 5652);
    ui::anchors(this).add(frame, ui::kGrow);
    list_ = ui::addReportList(frame, "lv1",
                              {{"Record Number", 0}, {"Serial Number", 0}, {"Dataset", 0}, {"Firmware", 2500}});
    ui::placeTwips(list_, 360, 360, 7212, 4332);
    ui::anchors(frame).add(list_, ui::kGrow);
    connect(list_, &QTreeWidget::itemDoubleClicked, this, &frmSelectSerial::openRecord);
    QPushButton* exit = ui::addButton(frame, "bttnExit", QStringLiteral("E&xit"), 5880, 4920, 1692, 492);
    ui::anchors(frame).add(exit, ui::kBottomRight);
    connect(exit, &QPushButton::clicked, this, &QDialog::close);
}

void frmSelectSerial::InitList()
{
    list_->clear();
    for (std::size_t i = 0; i < stats_.statsRecords.size(); ++i) {
        const StatsRecord& r = stats_.statsRecords[i];
        ui::addReportRow(list_, QString::number(i),
                         {QString::number(i), QString::number(r.serialNumber), ui::cardText(r.dataset),
                          ui::cardText(r.firmware)});
    }
    ui::fitColumns(list_);
}

// The dialog stays open behind the results so the user can look at the next record.
void frmSelectSerial::openRecord(QTreeWidgetItem* item)
{
    // The row's position serves as the index into statsRecords, so rows must stay in the order
    // InitList adds them: the third row selects record 2.
    stats_.selectedStatsRecord = list_->indexOfTopLevelItem(item);
    frmStatsResults results(stats_, sensorNames_, this, prompts_);
    // exec returns only once the results window is closed, so the window can live on the stack.
    results.exec();
}

} // namespace cw
