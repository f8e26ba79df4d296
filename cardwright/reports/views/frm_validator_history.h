// The validator history window: one validator followed through the record library. A picker of the
// validators the library holds, a table of the uploads that held its records (time, kind, records,
// credits, rejects, reject rate, the top reject reasons), a chart of the reject rate per upload, and a
// chart of one sensor's gain, path reading and path target across uploads in time order. "Open records"
// decodes the selected upload's records again from their stored blocks and shows them in a log results
// window. Whatever goes wrong with the library is shown in the window as text; nothing is thrown.
#pragma once

#include "base/prompts.h"
#include "library/library.h"

#include <QDialog>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QChartView;
class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace cw {

class frmLogResults;

class frmValidatorHistory : public QDialog {
    Q_OBJECT
public:
    // location: where the library is (see library::openLibrary), nothing when the library is turned off.
    // serial: the validator to select when the library holds it, else the first one.
    frmValidatorHistory(const std::optional<std::string>& location, Prompts& prompts,
                        std::optional<std::uint32_t> serial = {}, QWidget* parent = nullptr);
    // An open library, shared with the caller. The log results windows it opens look for the library
    // at its shown location, where a PostgreSQL password is masked: from there, give the location instead.
    frmValidatorHistory(std::shared_ptr<library::Library> library, Prompts& prompts,
                        std::optional<std::uint32_t> serial = {}, QWidget* parent = nullptr);

    // The validator shown, if any.
    std::optional<std::uint32_t> selectedSerial() const;
    // Selects a validator of the picker; false when the library does not hold it.
    bool selectValidator(std::uint32_t serial);
    // The line under the picker: the library's location, or what went wrong, or that it is empty.
    QString statusText() const;
    // The history lines of the validator shown, one per row of the table.
    const std::vector<library::HistoryLine>& visits() const { return visits_; }

    // Opens the records of the selected visit (the first when none is) in a log results window, a child of
    // this window that deletes itself on close. Null when there is nothing to open; why is in statusText().
    frmLogResults* openRecords();

private:
    void build();
    void loadValidators(std::optional<std::uint32_t> serial);
    void showValidator();
    void showSensor();
    void fail(const std::string& what, const std::exception& error);

    std::shared_ptr<library::Library> library_;
    Prompts& prompts_;
    std::optional<std::string> location_;
    std::vector<library::ValidatorSummary> validators_;
    std::vector<library::HistoryLine> visits_;
    std::vector<std::string> sensorNames_;
    QComboBox* picker_ = nullptr;
    QLabel* status_ = nullptr;
    QTreeWidget* table_ = nullptr;
    QChartView* rejectChart_ = nullptr;
    QComboBox* sensors_ = nullptr;
    QChartView* gainChart_ = nullptr;
    QPushButton* openButton_ = nullptr;
};

} // namespace cw
