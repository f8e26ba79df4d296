#include "reports/views/frm_log_results.h"

#include "base/file_bytes.h"
#include "reports/log_csv.h"
#include "reports/log_csv_export.h"
#include "reports/note_data.h"
#include "reports/views/frm_display_note.h"
#include "reports/views/frm_graph_data.h"
#include "reports/views/frm_log_select_serial.h"
#include "reports/views/frm_transaction.h"
#include "reports/views/frm_validator_history.h"
#include "reports/views/log_list_model.h"
#include "reports/views/report_widgets.h"
#include "base/titles.h"
#include "ui/anchors.h"
#include "ui/window_place.h"
#include "ui/twips.h"

#include <QHeaderView>
#include <QTreeView>

namespace cw {

frmLogResults::frmLogResults(LogRecordSet set, Prompts& prompts, std::filesystem::path rawSource, QWidget* parent)
    : QDialog(parent)
    , set_(std::move(set))
    , prompts_(prompts)
    , rawSource_(std::move(rawSource))
    , list_(new QTreeView)
{
    setObjectName(QStringLiteral("frmLogResults"));
    ui::makeReportDialog(this, logResultsTitle(set_), 12732, 7092);

    QGroupBox* frame = ui::addFrame(this, QString(), 120, 0, 12492, 6972);
    ui::anchors(this).add(frame, ui::kGrow);
    list_->setParent(frame);
    list_->setObjectName(QStringLiteral("lv1"));
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setAllColumnsShowFocus(true);
    list_->setModel(new LogListModel(set_, list_));
    list_->header()->setStretchLastSection(false);
    for (std::size_t c = 0; c < kLogListColumnCount; ++c)
        list_->setColumnWidth(static_cast<int>(c), ui::twips(kLogListColumns[c].widthTwips));
    ui::placeTwips(list_, 240, 360, 12012, 5772);
    ui::fitColumns(list_);
    ui::Anchors& follow = ui::anchors(frame);
    follow.add(list_, ui::kGrow);
    connect(list_, &QTreeView::doubleClicked, this, &frmLogResults::openRecord);

    const int y = 6480;
    auto button = [&](const char* name, const char* caption, int k, ui::Anchor anchor) {
        QPushButton* b = ui::addButton(frame, name, QString::fromLatin1(caption), 360 + 1980 * k, y, 1872, 372);
        follow.add(b, anchor);
        return b;
    };
    connect(button("bttnCalibrationData", "Calibration &Data", 0, ui::kBottom), &QPushButton::clicked, this,
            &frmLogResults::showCalibration);
    connect(button("bttnCashTransaction", "&Transaction Data", 1, ui::kBottom), &QPushButton::clicked, this,
            &frmLogResults::showTransactions);
    connect(button("bttnExportRaw", "&Export as raw data", 2, ui::kBottom), &QPushButton::clicked, this,
            &frmLogResults::exportRaw);
    connect(button("bttnExportCSV", "Export as &CSV", 3, ui::kBottom), &QPushButton::clicked, this,
            &frmLogResults::exportCsv);
    connect(button("bttnValidatorHistory", "Validator &history", 4, ui::kBottom), &QPushButton::clicked, this,
            &frmLogResults::showValidatorHistory);
    connect(button("bttnExit", "E&xit", 5, ui::kBottomRight), &QPushButton::clicked, this, &QDialog::close);
}

// The caption tells whose records these are, so two log windows side by side can be told apart.
QString frmLogResults::logResultsTitle(const LogRecordSet& set)
{
    // Blank records (serial 0) belong to no validator.
    const QString caption = QStringLiteral("TK Log Data records");
    const std::vector<std::uint32_t> validators = validatorSerials(set);
    if (validators.size() == 1)
        return ui::groupTitle(caption, std::to_string(validators.front()));
    if (validators.empty())
        return caption;
    return caption + QStringLiteral(" \u2014 %1 validators").arg(validators.size());
}

// The note window reads this window's records: it goes first, before the records do.
frmLogResults::~frmLogResults()
{
    delete noteWindow_;
}

// With records of one validator only, every record is used without asking. Blank records belong to no
// validator and are not offered as one. A calibration chart is of one validator's sensors: it does not
// offer "Show All", and with one validator it is that validator's.
bool frmLogResults::chooseRecordGroup(bool oneValidator)
{
    set_.recordGroup = kShowAllRecords;
    const std::vector<std::uint32_t> validators = validatorSerials(set_);
    if (validators.size() > 1) {
        frmLogSelectSerial dialog(validators, set_.recordGroup, this, !oneValidator);
        dialog.exec();
    } else if (oneValidator && validators.size() == 1) {
        set_.recordGroup = std::to_string(validators.front());
    }
    return set_.recordGroup != kCancelledGroup;
}

void frmLogResults::showTransactions()
{
    if (!chooseRecordGroup())
        return;
    frmTransaction window(set_, this, &prompts_);
    window.InitTransactionStats(set_.recordGroup);
    window.setWindowTitle(ui::groupTitle(QStringLiteral("Transaction Data"), set_.recordGroup));
    window.exec();
}

void frmLogResults::showCalibration()
{
    if (!chooseRecordGroup(true))
        return;
    frmGraphData window(set_, prompts_, this);
    window.SetDisplayMode(set_.recordGroup);
    window.setWindowTitle(ui::groupTitle(QStringLiteral("Sensor calibration Data"), set_.recordGroup));
    window.setSensorList(calibrationSensorList(set_, window.plotted()));
    window.exec();
}

QDialog* frmLogResults::showValidatorHistory()
{
    const std::vector<std::uint32_t> validators = validatorSerials(set_);
    std::optional<std::uint32_t> serial;
    if (!validators.empty())
        serial = validators.front();
    auto* window = new frmValidatorHistory(libraryLocation_, prompts_, serial, this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    ui::placeBeside(window, this);
    window->show();
    return window;
}

void frmLogResults::exportCsv()
{
    const auto path = prompts_.saveFile("Save Data as CSV file", "Log CSV *.csv|*.csv", "", "");
    if (!path)
        return;
    if (const std::error_code error = exportLogCsv(set_, *path))
        prompts_.message(csvExportErrorText(error), productTitle, Icon::Warning);
}

// A raw source that cannot be read offers nothing to save, so the action ends before the dialog. Both
// failures are told the way the CSV export tells its own.
void frmLogResults::exportRaw()
{
    std::vector<std::uint8_t> bytes;
    if (const std::error_code error = readFileBytes(rawSource_, bytes, kRawRecordFileKind)) {
        prompts_.message(fileErrorText("Error reading raw data file: ", error), productTitle, Icon::Warning);
        return;
    }
    const auto path = prompts_.saveFile("Save records as raw data", "TK log Records *.nrc|*.nrc", "", "");
    if (!path)
        return;
    if (const std::error_code error = replaceFileBytes(*path, bytes))
        prompts_.message(fileErrorText("Error creating and saving raw data file: ", error), productTitle,
                         Icon::Warning);
}

// One note window serves every double click: a later record is drawn in the window already open.
void frmLogResults::openRecord(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    const auto row = static_cast<std::size_t>(index.row());
    if (row >= set_.records.size() || !carriesNoteData(set_.records[row]))
        return;
    set_.selectedRecord = static_cast<int>(row);
    const bool first = noteWindow_ == nullptr;
    if (first)
        noteWindow_ = new frmDisplayNote(set_, prompts_, this);
    noteWindow_->DisplayData();
    if (first)
        ui::placeBeside(noteWindow_, this);
    noteWindow_->show();
    noteWindow_->raise();
}

} // namespace cw
