#include "reports/views/frm_transaction.h"

#include "reports/transaction_stats.h"
#include "reports/views/report_widgets.h"

namespace cw {

namespace {

constexpr Qt::Alignment kCentred = Qt::AlignHCenter;

} // namespace

frmTransaction::frmTransaction(const LogRecordSet& set, QWidget* parent)
    : QDialog(parent)
    , set_(set)
{
    setObjectName(QStringLiteral("frmTransaction"));
    ui::makeFixedDialog(this, QStringLiteral("Transaction Data"), 13170, 5835);

    QGroupBox* overall = ui::addFrame(this, QStringLiteral("Overall Stats"), 120, 120, 3612, 5652);
    overall_ = ui::addReportList(overall, "lv1", {{"Item", 2000}, {"Number", 1000, kCentred}});
    ui::placeTwips(overall_, 120, 240, 3252, 5172);

    QGroupBox* cash = ui::addFrame(this, QStringLiteral("Cash Transactions"), 3960, 120, 4452, 5652);
    cash_ = ui::addReportList(cash, "lvCash", {{"Note-In", 2000}, {"Quantity", 0, kCentred}});
    ui::placeTwips(cash_, 240, 240, 3855, 2535);
    payout_ = ui::addReportList(cash, "lvPayout", {{"Note-Out", 2000}, {"Quantity", 0, kCentred}});
    ui::placeTwips(payout_, 240, 2880, 3855, 2535);

    QGroupBox* reject = ui::addFrame(this, QStringLiteral("Reject Analysis"), 8520, 120, 4572, 5652);
    reject_ = ui::addReportList(reject, "lvReject", {{"Reject Reason", 2500}, {"Quantity", 0, kCentred}});
    ui::placeTwips(reject_, 120, 240, 4332, 5172);
}

void frmTransaction::InitTransactionStats(const std::string& group)
{
    const TransactionTables tables = transactionTables(set_, group);
    ui::fillReportList(overall_, tables.overall);
    ui::fillReportList(cash_, tables.notesIn);
    ui::fillReportList(payout_, tables.notesOut);
    ui::fillReportList(reject_, tables.rejects);
}

} // namespace cw
