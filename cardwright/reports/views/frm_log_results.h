// The log results window: every decoded log record in one list, the CSV and raw exports, and the way
// into the transaction statistics and calibration graphs of a record group, and into the record library's
// history of the validator whose records these are.
#pragma once

#include "reports/log_record.h"
#include "base/prompts.h"

#include <QDialog>

#include <filesystem>
#include <optional>
#include <string>

class QModelIndex;
class QTreeView;

namespace cw {

class frmDisplayNote;

class frmLogResults : public QDialog {
    Q_OBJECT
public:
    // The window keeps its own copy of set: a later upload or import replaces the program's set while
    // this window stays open, and the window and the windows it opens go on with the records it shows.
    // rawSource is the raw record file the records were decoded from ("tmpRecords.rec" after an upload,
    // the imported file after an import); the raw export copies it.
    frmLogResults(LogRecordSet set, Prompts& prompts, std::filesystem::path rawSource, QWidget* parent = nullptr);
    ~frmLogResults() override;

    // The records shown, with the record group and the record last chosen in this window.
    const LogRecordSet& recordSet() const { return set_; }

    // Where "Validator history" finds the record library; nothing (the default) when it is turned off.
    void setLibraryLocation(std::optional<std::string> location) { libraryLocation_ = std::move(location); }

    // Opens the validator history window on the first validator of the records, a child of this window.
    QDialog* showValidatorHistory();

    // The note data window once a double click has opened it, otherwise null.
    frmDisplayNote* noteWindow() const { return noteWindow_; }

    // "TK Log Data records — validator 128539", or the number of validators when there are more.
    static QString logResultsTitle(const LogRecordSet& set);

private:
    bool chooseRecordGroup(bool oneValidator = false);
    void showTransactions();
    void showCalibration();
    void exportCsv();
    void exportRaw();
    void openRecord(const QModelIndex& index);

    LogRecordSet set_;
    Prompts& prompts_;
    std::filesystem::path rawSource_;
    std::optional<std::string> libraryLocation_;
    QTreeView* list_;
    frmDisplayNote* noteWindow_ = nullptr; // a child of this window, made on the first double click
};

} // namespace cw
