#include "reports/views/report_widgets.h"

#include "ui/twips.h"

#include <QHeaderView>

namespace cw::ui {

namespace {

constexpr int kDefaultColumnTwips = 1440;

} // namespace

void makeFixedDialog(QDialog* dialog, const QString& caption, int widthTwips, int heightTwips)
{
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                           | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    dialog->setWindowTitle(caption);
    dialog->setFixedSize(twips(widthTwips), twips(heightTwips));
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
        list->setColumnWidth(index, twips(c.widthTwips > 0 ? c.widthTwips : kDefaultColumnTwips));
        list->headerItem()->setTextAlignment(index, c.alignment | Qt::AlignVCenter);
        ++index;
    }
    return list;
}

QTreeWidgetItem* addReportRow(QTreeWidget* list, const QString& key, const QStringList& cells)
{
    auto* item = new QTreeWidgetItem(list, cells);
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
    return QString::fromLatin1(text.c_str());
}

} // namespace cw::ui
