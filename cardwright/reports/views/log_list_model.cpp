/*
 * Serves a log record set to a table view without copying it: a row number is an index into
 * set_.records, a column number an index into kLogListColumns, and the text of a cell is formed on
 * request. The set must outlive the model, and the model sends no signal when the set changes.
 */
#include "reports/views/log_list_model.h"

#include "reports/log_csv.h"
#include "reports/views/report_widgets.h"

namespace cw {

LogListModel::LogListModel(const LogRecordSet& set, QObject* parent)
    : QAbstractTableModel(parent)
    , set_(set)
{
}

int LogListModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a cell has no child rows, so a valid parent answers 0.
    return parent.isValid() ? 0 : static_cast<int>(set_.records.size());
}

int LogListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(kLogListColumnCount);
}

QVariant LogListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const auto row = static_cast<std::size_t>(index.row());
    if (role == KeyRole)
        return QString::fromStdString(logListRowKey(row));
    if (role != Qt::DisplayRole)
        return {};
    return ui::cardText(logListRow(set_, row)[static_cast<std::size_t>(index.column())]);
}

QVariant LogListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= static_cast<int>(kLogListColumnCount))
        return {};
    return QString::fromLatin1(kLogListColumns[static_cast<std::size_t>(section)].header);
}

} // namespace cw
