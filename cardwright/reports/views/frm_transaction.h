// The transaction statistics of one record group: event counters, notes in and out, reject reasons.
#pragma once

#include "reports/log_record.h"
#include "base/prompts.h"

#include <QDialog>

#include <string>

class QTreeWidget;

namespace cw {

class frmTransaction : public QDialog {
    Q_OBJECT
public:
    // With prompts the window offers to export its tables as CSV.
    explicit frmTransaction(const LogRecordSet& set, QWidget* parent = nullptr, Prompts* prompts = nullptr);

    // Fills the four lists from the records of the group; the caller then captions the window with it.
    void InitTransactionStats(const std::string& group);

private:
    void exportCsv();

    const LogRecordSet& set_;
    Prompts* prompts_;
    std::string group_;
    QTreeWidget* overall_;
    QTreeWidget* cash_;
    QTreeWidget* payout_;
    QTreeWidget* reject_;
};

} // namespace cw
