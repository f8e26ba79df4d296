// Building blocks shared by the report windows: fixed dialogs and report-mode lists laid out in twips.
#pragma once

#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QPushButton>
#include <QString>
#include <QTreeWidget>

#include "reports/report_row.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace cw::ui {

struct ListColumn {
    const char* header;
    int widthTwips; // 0 leaves the default width
    Qt::Alignment alignment = Qt::AlignLeft;
};

// A fixed-size dialog with neither minimise nor maximise button and no task-bar entry; size in twips.
void makeFixedDialog(QDialog* dialog, const QString& caption, int widthTwips, int heightTwips);

void placeTwips(QWidget* widget, int x, int y, int width, int height);

QGroupBox* addFrame(QWidget* parent, const QString& caption, int x, int y, int width, int height);

QPushButton* addButton(QWidget* parent, const char* name, const QString& caption, int x, int y, int width,
                       int height);

// A list view in report mode: no tree decoration, whole-row selection, the columns in order.
QTreeWidget* addReportList(QWidget* parent, const char* name, std::initializer_list<ListColumn> columns);

// A row of a report list; its key (the row's identity) is kept in Qt::UserRole of column 0.
QTreeWidgetItem* addReportRow(QTreeWidget* list, const QString& key, const QStringList& cells);

QString rowKey(const QTreeWidgetItem* item);

// Replaces the rows of a two-column list; bold rows show their text in bold.
void fillReportList(QTreeWidget* list, const std::vector<ReportRow>& rows);

// A text field of a record holds one character per byte (Latin-1 here); a list cell shows it up to the
// first zero byte.
QString cardText(const std::string& text);

} // namespace cw::ui
