/*
 * Shows the transaction statistics of one record group in four lists and exports them as CSV. The
 * constructor only builds the frames and empty lists; InitTransactionStats fills them and
 * remembers the group. exportCsv computes the tables again from set_ and group_ rather than
 * reading the lists. set_ is a reference, so the caller's record set has to outlive the window.
 */
#include "reports/views/frm_transaction.h"

#include "base/file_bytes.h"
#include "reports/transaction_stats.h"
#include "base/titles.h"
#include "reports/views/report_widgets.h"
#include "ui/anchors.h"

#include <span>

namespace cw {

namespace {

constexpr Qt::Alignment kCentred = Qt::AlignHCenter;
constexpr int kWidth = 13170;

// The three frames share the width the window gains, each in proportion to its own.
ui::Anchor shareOfWidth(int left, int width)
{
    // The numbers are the shares of the window's growth that the left, top, right and bottom edges
    // take. The Overall Stats frame (120, 3612) gets about 0.009 and 0.283: of 1000 twips gained,
    // its left edge moves 9 and its right edge 283, so it widens by 274. The casts keep the
    // divisions from being cut to 0.
    return {double(left) / kWidth, 0, double(left + width) / kWidth, 1};
}

} // namespace

frmTransaction::frmTransaction(const LogRecordSet& set, QWidget* parent, Prompts* prompts)
    : QDialog(parent)
    , set_(set)
    , prompts_(prompts)
{
    setObjectName(QStringLiteral("frmTransaction"));
    // A row below the frames holds the export button.
    ui::makeReportDialog(this, QStringLiteral("Transaction Data"), kWidth, prompts ? 6375 : 5835);
    ui::Anchors& window = ui::anchors(this);

    QGroupBox* overall = ui::addFrame(this, QStringLiteral("Overall Stats"), 120, 120, 3612, 5652);
    window.add(overall, shareOfWidth(120, 3612));
    overall_ = ui::addReportList(overall, "lv1", {{"Item", 2000}, {"Number", 1000, kCentred}});
    ui::placeTwips(overall_, 120, 240, 3252, 5172);
    ui::anchors(overall).add(overall_, ui::kGrow);

    QGroupBox* cash = ui::addFrame(this, QStringLiteral("Cash Transactions"), 3960, 120, 4452, 5652);
    window.add(cash, shareOfWidth(3960, 4452));
    cash_ = ui::addReportList(cash, "lvCash", {{"Note-In", 2000}, {"Quantity", 0, kCentred}});
    ui::placeTwips(cash_, 240, 240, 3855, 2535);
    payout_ = ui::addReportList(cash, "lvPayout", {{"Note-Out", 2000}, {"Quantity", 0, kCentred}});
    ui::placeTwips(payout_, 240, 2880, 3855, 2535);
    // The two lists split any growth in height evenly: the upper one's bottom edge and the lower
    // one's top edge move together.
    ui::anchors(cash).add(cash_, {0, 0, 1, 0.5});
    ui::anchors(cash).add(payout_, {0, 0.5, 1, 1});

    QGroupBox* reject = ui::addFrame(this, QStringLiteral("Reject Analysis"), 8520, 120, 4572, 5652);
    window.add(reject, shareOfWidth(8520, 4572));
    reject_ = ui::addReportList(reject, "lvReject", {{"Reject Reason", 2500}, {"Quantity", 0, kCentred}});
    ui::placeTwips(reject_, 120, 240, 4332, 5172);
    ui::anchors(reject).add(reject_, ui::kGrow);

    if (prompts_ == nullptr)
        return;
    QPushButton* csv = ui::addButton(this, "bttnExportCSV", QStringLiteral("Export as &CSV"), 120, 5880, 1692, 372);
    window.add(csv, ui::kBottom);
    connect(csv, &QPushButton::clicked, this, &frmTransaction::exportCsv);
}

// Only the button made with prompts leads here, so prompts_ is used without a check.
void frmTransaction::exportCsv()
{
    const auto path = prompts_->saveFile("Save Transaction Data as CSV file", "Transaction CSV *.csv|*.csv", "", "");
    if (!path)
        return;
    const std::string text = transactionCsvText(transactionTables(set_, group_));
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    if (const std::error_code error = replaceFileBytes(*path, bytes))
        prompts_->message(fileErrorText("Error creating and saving csv file: ", error), productTitle, Icon::Warning);
}

void frmTransaction::InitTransactionStats(const std::string& group)
{
    // Kept for exportCsv, so that the file holds the group last shown.
    group_ = group;
    const TransactionTables tables = transactionTables(set_, group);
    ui::fillReportList(overall_, tables.overall);
    ui::fillReportList(cash_, tables.notesIn);
    ui::fillReportList(payout_, tables.notesOut);
    ui::fillReportList(reject_, tables.rejects);
    for (QTreeWidget* list : {overall_, cash_, payout_, reject_})
        ui::fitColumns(list);
}

} // namespace cw
