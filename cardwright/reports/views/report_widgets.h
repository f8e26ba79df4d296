// Building blocks shared by the report windows: fixed dialogs and report-mode lists laid out in twips.
#pragma once

#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QPushButton>
#include <QString>
#include <QTreeView>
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

// A report window: a dialog with neither minimise nor maximise button and no task-bar entry, drawn at the
// size in twips and resizable by its border (see makeResizable). Its children follow through anchors().
void makeReportDialog(QDialog* dialog, const QString& caption, int widthTwips, int heightTwips);

// Widens each column of view, where needed, to its header text and to the cells of its first rows, so
// that neither starts cut off whatever the font. Call after the rows are in.
void fitColumns(QTreeView* view);

// What a report of a record group shows, for its title: "Transaction Data — validator 128539",
// "Transaction Data — all validators".
QString groupTitle(const QString& what, const std::string& group);

void placeTwips(QWidget* widget, int x, int y, int width, int height);

QGroupBox* addFrame(QWidget* parent, const QString& caption, int x, int y, int width, int height);

QPushButton* addButton(QWidget* parent, const char* name, const QString& caption, int x, int y, int width,
                       int height);

// A list view in report mode: no tree decoration, whole-row selection, the columns in order, each at least
// as wide as its header.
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
