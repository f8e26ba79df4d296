// The log list as a table model: cells are formed when the view asks for them, so a full card of 8190
// records opens at once and only the visible rows cost anything.
#pragma once

#include "reports/log_record.h"

#include <QAbstractTableModel>

namespace cw {

class LogListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The row key ("NRC<n>") is returned for this role on every cell.
    static constexpr int KeyRole = Qt::UserRole;

    explicit LogListModel(const LogRecordSet& set, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const LogRecordSet& set_;
};

} // namespace cw
