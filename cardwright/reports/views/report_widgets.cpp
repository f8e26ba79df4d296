/*
 * Builds the dialogs, controls and lists of report windows from positions and sizes in twips,
 * which are turned into pixels here. A list is made by addReportList, which sets the header texts,
 * widths and alignments; rows added later through addReportRow or fillReportList take their
 * alignment from that header. fitColumns can then be called again to widen the columns to the
 * rows. Record text passes through cardText on its way into titles and cells.
 */
#include "reports/views/report_widgets.h"

#include "reports/log_record.h"
#include "ui/anchors.h"
#include "ui/twips.h"

#include <QHeaderView>
#include <QStyleOptionViewItem>

#include <algorithm>

namespace cw::ui {

namespace {

constexpr int kDefaultColumnTwips = 1440;
// Rows measured for the column widths: enough to meet the typical texts without walking a full card.
constexpr int kMeasuredRows = 256;
constexpr Qt::WindowFlags kReportFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                         | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

} // namespace

void makeFixedDialog(QDialog* dialog, const QString& caption, int widthTwips, int heightTwips)
{
    // Setting window flags hides a widget that is already visible, so this belongs before the
    // dialog is shown.
    dialog->setWindowFlags(kReportFlags | Qt::MSWindowsFixedSizeDialogHint);
    dialog->setWindowTitle(caption);
    dialog->setFixedSize(twips(widthTwips), twips(heightTwips));
}

void makeReportDialog(QDialog* dialog, const QString& caption, int widthTwips, int heightTwips)
{
    dialog->setWindowFlags(kReportFlags);
    dialog->setWindowTitle(caption);
    dialog->setSizeGripEnabled(true);
    makeResizable(dialog, QSize(twips(widthTwips), twips(heightTwips)));
}

void fitColumns(QTreeView* view)
{
    QAbstractItemModel* model = view->model();
    if (model == nullptr)
        return;
    QHeaderView* header = view->header();
    // Cells past the first 256 rows are not measured, so a longer text further down may still be
    // cut off.
    const int rows = std::min(model->rowCount(view->rootIndex()), kMeasuredRows);
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.font = view->font();
    option.fontMetrics = view->fontMetrics();
    for (int c = 0; c < model->columnCount(view->rootIndex()); ++c) {
        // Starting from the present width means a column is only ever widened: a width set by the
        // caller or by an earlier call is the minimum.
        int width = std::max(view->columnWidth(c), header->sectionSizeHint(c));
        for (int r = 0; r < rows; ++r) {
            const QModelIndex index = model->index(r, c, view->rootIndex());
            if (view->isFirstColumnSpanned(r, view->rootIndex()))
                continue; // a section heading runs across the row, not in its column
            // The delegate is asked rather than the font, so that its margins and a cell's own
            // font, such as bold, count too.
            width = std::max(width, view->itemDelegateForIndex(index)->sizeHint(option, index).width());
        }
        view->setColumnWidth(c, width);
    }
}

QString groupTitle(const QString& what, const std::string& group)
{
    // The all-records marker is tested first, as it would otherwise be printed like a validator's
    // number.
    if (group == kShowAllRecords)
        return what + QStringLiteral(" \u2014 all validators");
    if (group.empty())
        return what + QStringLiteral(" \u2014 no validator chosen");
    return what + QStringLiteral(" \u2014 validator ") + cardText(group);
}

void placeTwips(QWidget* widget, int x, int y, int width, int height)
{
    widget->setGeometry(twips(x), twips(y), twips(width), twips(height));
}

QGroupBox* addFrame(QWidget* parent, const QString& caption, int x, int y, int width, int height)
{
    auto* frame = new QGroupBox(caption, parent);
    placeTwips(frame, x, y, width, height);
    return frame;
}

QPushButton* addButton(QWidget* parent, const char* name, const QString& caption, int x, int y, int width,
                       int height)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    // Inside a dialog a push button is auto-default unless told otherwise, and Enter could then
    // press it.
    button->setAutoDefault(false);
    placeTwips(button, x, y, width, height);
    return button;
}

QTreeWidget* addReportList(QWidget* parent, const char* name, std::initializer_list<ListColumn> columns)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setColumnCount(static_cast<int>(columns.size()));
    QStringList headers;
    for (const ListColumn& c : columns)
        headers << QString::fromLatin1(c.header);
    list->setHeaderLabels(headers);
    list->header()->setStretchLastSection(false);
    int index = 0;
    for (const ListColumn& c : columns) {
        // A width of 0 takes the default, and fitColumns below may still enlarge either one if the
        // header text needs more.
        list->setColumnWidth(index, twips(c.widthTwips > 0 ? c.widthTwips : kDefaultColumnTwips));
        list->headerItem()->setTextAlignment(index, c.alignment | Qt::AlignVCenter);
        ++index;
    }
    fitColumns(list); // no rows yet: every header shows whole from the start
    return list;
}

QTreeWidgetItem* addReportRow(QTreeWidget* list, const QString& key, const QStringList& cells)
{
    auto* item = new QTreeWidgetItem(list, cells);
    // The key sits beside the cell text under its own role, so rowKey still finds the row whatever
    // its cells show.
    item->setData(0, Qt::UserRole, key);
    for (int c = 0; c < list->columnCount(); ++c)
        item->setTextAlignment(c, Qt::Alignment::fromInt(list->headerItem()->textAlignment(c)));
    return item;
}

QString rowKey(const QTreeWidgetItem* item)
{
    return item->data(0, Qt::UserRole).toString();
}

void fillReportList(QTreeWidget* list, const std::vector<ReportRow>& rows)
{
    list->clear();
    for (const ReportRow& row : rows) {
        // The item is created inside the list, which the spanning below depends on: an item
        // outside a tree has no row to span. A bold row that does have a value keeps its two
        // separate columns.
        QTreeWidgetItem* item = addReportRow(list, cardText(row.key), {cardText(row.text), cardText(row.value)});
        if (row.bold) {
            QFont font = item->font(0);
            font.setBold(true);
            item->setFont(0, font);
            // A bold row heads a section and has no value: let its longer text run across both columns.
            item->setFirstColumnSpanned(row.value.empty());
        }
    }
}

QString cardText(const std::string& text)
{
    // Passing c_str() instead of the string is what ends the text at the first zero byte: a field
    // holding "AB", a zero and "CD" shows as "AB". Latin-1 maps one byte to one character, so no
    // byte is rejected as malformed.
    return QString::fromLatin1(text.c_str());
}

} // namespace cw::ui
