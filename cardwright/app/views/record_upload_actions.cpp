// UploadLogRecords (page 3), UploadStatsRecords (page 4), ImportLogFile and ShowValidatorHistory (page 0). Uploads run on the
// programmer worker and hand their fresh sets back to the user-interface thread, which puts them in
// place of the program-wide ones and opens the window that shows them. Every upload and import also goes
// into the record library on the worker, so a slow database never holds up the window; a library that
// cannot take it is told in a warning after the upload's own messages, and changes nothing else.
#include "reports/views/frm_log_results.h"
#include "reports/views/frm_packet_log.h"
#include "reports/views/frm_select_serial.h"
#include "reports/views/frm_validator_history.h"
#include "station/library_intake.h"
#include "station/log_import.h"
#include "station/record_upload.h"
#include "app/views/card_actions.h"
#include "app/views/frm_card_options.h"
#include "station/views/widget_progress.h"
#include "ui/wait_cursor.h"
#include "base/titles.h"

#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QTreeWidget>

#include <algorithm>
#include <memory>
#include <optional>

namespace cw {
namespace {

UploadRequest uploadRequest(Station& station)
{
    const WizardState& state = station.wizard.state;
    UploadRequest request;
    request.port = state.programmerPort;
    request.cardSlots = {state.slotACard, state.otherSlotCard};
    request.header = station.cardLogHeader;
    request.cardHeader = state.cardHeader;
    request.sensorNames = station.logRecordSet.sensorNames;
    request.dataFolder = station.dataFolder;
    request.addToLibrary = true;
    return request;
}

// Page 7's interface list starts empty again after an upload.
void clearInterfaceList(frmCardOptions& window)
{
    if (auto* interfaces = window.control<QTreeWidget>(ctl::lv1))
        interfaces->clear();
}

// The checked display-type option of page 3, -1 for none.
int checkedRawOption(frmCardOptions& window)
{
    for (int i = 0; i < rawOptionCount; ++i) {
        const auto* option = window.control<QRadioButton>(indexed(ctl::optionRaw, i));
        if (option && option->isChecked())
            return i;
    }
    return -1;
}

void openLogResults(frmCardOptions& window, const std::filesystem::path& rawSource)
{
    auto* results = new frmLogResults(window.station().logRecordSet, window.prompts(), rawSource, &window);
    results->setAttribute(Qt::WA_DeleteOnClose);
    results->setLibraryLocation(libraryLocation(window.station().dataFolder));
    results->show();
}

// The window reads the uploaded records up to the fill position, in the display type of this upload.
void openPacketLog(frmCardOptions& window)
{
    const RawRecordBuffer& raw = window.station().logRawRecords;
    const auto end = raw.bytes.begin() + static_cast<std::ptrdiff_t>(std::min(raw.fill, raw.bytes.size()));
    auto* log = new frmPacketLog(std::vector<std::uint8_t>(raw.bytes.begin(), end),
                                 window.station().wizard.state.DisplayType, window.prompts(), &window);
    log->setAttribute(Qt::WA_DeleteOnClose);
    log->show();
}

// Told from the job, so the box comes after the upload's own messages and before its windows open.
void warnAboutLibrary(const LibraryIntake& intake, Prompts& prompts)
{
    if (intake.failed())
        prompts.message(intakeWarning(intake), productTitle, Icon::Warning);
}

// An upload that worked leaves the card header it read again as the station's, and its raw records in raw.
template <typename Upload>
bool keepUpload(Station& station, Upload& upload, RawRecordBuffer& raw)
{
    if (!upload.ok)
        return false;
    station.cardLogHeader = upload.card.header;
    station.wizard.state.cardHeader = upload.card.cardHeader;
    raw = std::move(upload.raw);
    return true;
}

// Whether an upload may start: nothing else running, one identified card, a data folder. The wizard is
// told by started, then the page mirrors it and page 7's list is emptied.
template <typename Started>
std::optional<UploadRequest> beginUpload(frmCardOptions& window, Started started)
{
    Station& station = window.station();
    if (refuseWhileBusy(window) || refuseWithoutCard(window) || !station.requireDataFolder(window.prompts()))
        return std::nullopt;
    started(station.wizard);
    window.mirror();
    clearInterfaceList(window);
    return uploadRequest(station);
}

void finishLogUpload(frmCardOptions& window, LogUpload& upload)
{
    Station& station = window.station();
    station.wizard.LogUploadEnded();
    if (!keepUpload(station, upload, station.logRawRecords))
        return;
    if (station.cardLogHeader.isPacketLog) {
        openPacketLog(window);
        return;
    }
    station.logRecordSet = std::move(upload.set);
    openLogResults(window, station.dataFolder / kRecordFileName);
}

void UploadLogRecords(frmCardOptions& window)
{
    const int displayType = checkedRawOption(window);
    const std::optional<UploadRequest> request =
        beginUpload(window, [displayType](Wizard& wizard) { wizard.LogUploadStarted(displayType); });
    if (!request)
        return;
    window.runCardAction(
        [&window, request = *request](JobContext& context) -> Finish {
            auto upload = std::make_shared<LogUpload>(
                UploadLogRecords(request, context.vlp, context.prompts, context.progress));
            warnAboutLibrary(upload->library, context.prompts);
            return [&window, upload] { finishLogUpload(window, *upload); };
        },
        window.control<QProgressBar>(ctl::prgUpload), window.control<QLabel>(ctl::lblupload));
}

void finishStatsUpload(frmCardOptions& window, StatsUpload& upload)
{
    Station& station = window.station();
    station.wizard.StatsUploadEnded();
    if (!keepUpload(station, upload, station.statsRawRecords))
        return;
    station.statsRecordSet = std::move(upload.set);
    window.mirror();
    frmSelectSerial selection(station.statsRecordSet, station.logRecordSet, &window, &window.prompts());
    selection.InitList();
    selection.exec();
}

// The port is opened and closed for each record, so polling may run between records.
void UploadStatsRecords(frmCardOptions& window)
{
    const std::optional<UploadRequest> request =
        beginUpload(window, [](Wizard& wizard) { wizard.StatsUploadStarted(); });
    if (!request)
        return;
    window.runCardAction(
        [&window, request = *request](JobContext& context) -> Finish {
            auto upload = std::make_shared<StatsUpload>(
                UploadStatsRecords(request, context.vlp, context.prompts, context.progress));
            warnAboutLibrary(upload->library, context.prompts);
            return [&window, upload] { finishStatsUpload(window, *upload); };
        },
        window.control<QProgressBar>(ctl::prg4), window.control<QLabel>(ctl::lblStats),
        true);
}

// Page 3 becomes reachable from page 0 without a card; the upload button stays hidden there.
void openImportedLog(frmCardOptions& window, LogImport& import, const std::filesystem::path& file)
{
    Station& station = window.station();
    station.cardLogHeader = import.header;
    station.logRawRecords = std::move(import.raw);
    station.logRecordSet = std::move(import.set);
    window.mirror();
    openLogResults(window, file);
}

// The imported file goes into the library on the worker, queued behind what runs there and not as a card
// action, so the next card action is not refused meanwhile (it waits its turn), and polling pauses.
void addImportToLibrary(frmCardOptions& window, const std::filesystem::path& file)
{
    const std::filesystem::path dataFolder = window.station().dataFolder;
    window.worker().post([file, dataFolder](JobContext& context) -> Finish {
        warnAboutLibrary(addFileToLibrary(file, dataFolder), context.prompts);
        return {};
    });
}

// The file is read and decoded under the wait cursor, with the import button off.
LogImport readLogFile(frmCardOptions& window, const std::string& file)
{
    const ui::WaitCursor busy;
    window.station().wizard.ImportChosen();
    window.mirror();
    WidgetProgress progress(window.control<QProgressBar>(ctl::prgUpload), window.control<QLabel>(ctl::lblupload));
    return cw::ImportLogFile(file, window.prompts(), progress);
}

void ImportLogFile(frmCardOptions& window)
{
    Station& station = window.station();
    if (refuseWhileBusy(window))
        return;
    station.wizard.ImportStarted();
    const std::optional<std::string> file =
        window.prompts().openFile("Open save raw data records", "TK log Records *.nrc|*.nrc", station.dataFolder);
    if (!file)
        return;
    LogImport import = readLogFile(window, *file);
    station.wizard.ImportEnded(import.ok);
    if (!import.ok) {
        window.mirror();
        return;
    }
    openImportedLog(window, import, *file);
    addImportToLibrary(window, *file);
}

// The record library's history of the validators, with or without card and programmer.
void ShowValidatorHistory(frmCardOptions& window)
{
    auto* history = new frmValidatorHistory(libraryLocation(window.station().dataFolder), window.prompts(),
                                            std::nullopt, &window);
    history->setAttribute(Qt::WA_DeleteOnClose);
    history->show();
}

} // namespace

void installUploadActions(frmCardOptions& window)
{
    window.setAction(QString::fromStdString(ctl::bttnUpload), [&window] { UploadLogRecords(window); });
    window.setAction(QString::fromStdString(ctl::bttnUploadStats), [&window] { UploadStatsRecords(window); });
    window.setAction(QString::fromStdString(ctl::bttnOpenExisting), [&window] { ImportLogFile(window); });
    window.setAction(QString::fromStdString(ctl::bttnValidatorHistory), [&window] { ShowValidatorHistory(window); });
}

} // namespace cw
