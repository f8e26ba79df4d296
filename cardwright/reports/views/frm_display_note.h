// The note data window: the signal each primary sensor saw while the note of a log record passed, one
// plot box per sensor, and the export of that signal as a note data file (.nt1).
#pragma once

#include "reports/log_record.h"
#include "base/prompts.h"

#include <QColor>
#include <QDialog>

#include <utility>
#include <vector>

class QCheckBox;
class QLabel;
class QScrollArea;

namespace cw {

namespace ui {
class NotePlotBox;
}

class frmDisplayNote : public QDialog {
    Q_OBJECT
public:
    // set is the caller's record set; the window draws its record at selectedRecord and must not outlive it.
    frmDisplayNote(const LogRecordSet& set, Prompts& prompts, QWidget* parent = nullptr);

    // Draws the record at selectedRecord: over the earlier drawing when "Overlay Graphs" is ticked,
    // otherwise in cleared boxes.
    void DisplayData();

    // The plot boxes, one per primary sensor: 20, more when a record has more sensors.
    const std::vector<ui::NotePlotBox*>& boxes() const { return boxes_; }

    // "Note data — record 12: CASH_CREDIT_TRANSACTION 20 EUR"; "Note data" while no record is drawn.
    static QString noteTitle();
    static QString noteTitle(int recordNumber, const LogRecord& record);

    // The records drawn since the last clear with their colours: "#808080 record 3, #c83a2a record 7".
    QString legendText() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutBoxes(std::size_t count);
    void clearBoxes();
    void clearWindow();
    void exportNote();
    void showLegend();

    const LogRecordSet& set_;
    Prompts& prompts_;
    int shown_ = -1; // the record drawn last, the one "Export Last Note" writes
    int overlays_ = 0;
    std::vector<ui::NotePlotBox*> boxes_;
    QScrollArea* area_;
    QWidget* plots_;
    QCheckBox* overlay_;
    QLabel* length_;
    QLabel* legend_;
    std::vector<std::pair<int, QColor>> drawn_; // record number and colour of each drawing in the boxes
};

} // namespace cw
