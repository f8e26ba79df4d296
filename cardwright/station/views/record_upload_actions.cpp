// UploadLogRecords (page 3), UploadStatsRecords (page 4) and ImportLogFile (page 0). Uploads run on the
// programmer worker and hand their fresh sets back to the user-interface thread, which puts them in
// place of the program-wide ones and opens the window that shows them.
#include "reports/views/frm_log_results.h"
#include "reports/views/frm_packet_log.h"
#include "reports/views/frm_select_serial.h"
#include "station/log_import.h"
#include "station/record_upload.h"
#include "station/views/card_actions.h"
#include "station/views/frm_card_options.h"
#include "station/views/widget_progress.h"
#include "ui/wait_cursor.h"

#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QTreeWidget>

#include <algorithm>
#include <memory>

namespace cw {
namespace {

// Callers treat the result as possibly null: clearInterfaceList() and checkedRawOption() test it,
// and WidgetProgress skips a null widget.
template <typename Widget>
Widget* find(frmCardOptions& window, const std::string& name)
{
    return window.control<Widget>(QString::fromStdString(name));
}

// Gathers on the user-interface thread what an upload needs, so the job takes its input from the
// request instead of reading the station while the window may be changing it.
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
    return request;
}

// Page 7's interface list starts empty again after an upload.
void clearInterfaceList(frmCardOptions& window)
{
    if (auto* interfaces = find<QTreeWidget>(window, ctl::lv1))
        interfaces->clear();
}

// The checked display-type option of page 3, -1 for none.
int checkedRawOption(frmCardOptions& window)
{
    // The first checked button wins and a control that is not found is passed over. With only the
    // third button checked the result is 2.
    for (int i = 0; i < rawOptionCount; ++i) {
        const auto* option = find<QRadioButton>(window, indexed(ctl::optionRaw, i));
        if (option && option->isChecked())
            return i;
    }
    return -1;
}

void openLogResults(frmCardOptions& window, const std::filesystem::path& rawSource)
{
    auto* results = new frmLogResults(window.station().logRecordSet, window.prompts(), rawSource, &window);
    // show() returns at once and nothing here keeps the pointer, so the window has to delete
    // itself when it is closed.
    results->setAttribute(Qt::WA_DeleteOnClose);
    results->show();
}

// The window reads the uploaded records up to the fill position, in the display type of this upload.
void openPacketLog(frmCardOptions& window)
{
    const RawRecordBuffer& raw = window.station().logRawRecords;
    // fill is capped at the buffer's size so that end cannot pass the last byte: a fill of 600
    // over 512 bytes gives 512, while a fill of 100 leaves the other 412 out.
    const auto end = raw.bytes.begin() + static_cast<std::ptrdiff_t>(std::min(raw.fill, raw.bytes.size()));
    auto* log = new frmPacketLog(std::vector<std::uint8_t>(raw.bytes.begin(), end),
                                 window.station().wizard.state.DisplayType, window.prompts(), &window);
    log->setAttribute(Qt::WA_DeleteOnClose);
    log->show();
}

void finishLogUpload(frmCardOptions& window, LogUpload& upload)
{
    Station& station = window.station();
    // The wizard hears of the end before ok is tested, so a failed upload is ended too. The
    // station then keeps its earlier headers, records and set.
    station.wizard.LogUploadEnded();
    if (!upload.ok)
        return;
    station.cardLogHeader = upload.card.header;
    station.wizard.state.cardHeader = upload.card.cardHeader;
    station.logRawRecords = std::move(upload.raw);
    // Reads the header stored above, so that assignment has to come first. A packet log is shown
    // from its raw bytes, and logRecordSet keeps what it held before.
    if (station.cardLogHeader.isPacketLog) {
        openPacketLog(window);
        return;
    }
    station.logRecordSet = std::move(upload.set);
    openLogResults(window, station.dataFolder / kRecordFileName);
}

void UploadLogRecords(frmCardOptions& window)
{
    Station& station = window.station();
    if (refuseWhileBusy(window) || refuseWithoutCard(window) || !station.requireDataFolder(window.prompts()))
        return;
    // The refusals come first, so a refused click does not get this far. The request is built
    // afterwards and sees the wizard state as this call leaves it.
    station.wizard.LogUploadStarted(checkedRawOption(window));
    window.mirror();
    clearInterfaceList(window);
    const UploadRequest request = uploadRequest(station);
    // The job can run after this function has returned, so it holds request by value. It carries
    // the window reference along but leaves its use to the returned step, back on the
    // user-interface thread.
    window.runCardAction(
        [&window, request](JobContext& context) -> Finish {
            // Finish is a std::function and must be copyable: the shared pointer allows that
            // without copying the records, and finishLogUpload() can still move them out. The call
            // with four arguments reaches the cw function of the same name, not the enclosing one.
            auto upload = std::make_shared<LogUpload>(
                UploadLogRecords(request, context.vlp, context.prompts, context.progress));
            return [&window, upload] { finishLogUpload(window, *upload); };
        },
        find<QProgressBar>(window, ctl::prgUpload), find<QLabel>(window, ctl::lblupload));
}

void finishStatsUpload(frmCardOptions& window, StatsUpload& upload)
{
    Station& station = window.station();
    station.wizard.StatsUploadEnded();
    if (!upload.ok)
        return;
    station.cardLogHeader = upload.card.header;
    station.wizard.state.cardHeader = upload.card.cardHeader;
    station.statsRawRecords = std::move(upload.raw);
    station.statsRecordSet = std::move(upload.set);
    // exec() below does not return until the dialog is closed, so the page is brought up to date
    // first.
    window.mirror();
    frmSelectSerial selection(station.statsRecordSet, station.logRecordSet, &window);
    selection.InitList();
    selection.exec();
}

// The port is opened and closed for each record, so polling may run between records.
void UploadStatsRecords(frmCardOptions& window)
{
    Station& station = window.station();
    if (refuseWhileBusy(window) || refuseWithoutCard(window) || !station.requireDataFolder(window.prompts()))
        return;
    station.wizard.StatsUploadStarted();
    window.mirror();
    clearInterfaceList(window);
    const UploadRequest request = uploadRequest(station);
    window.runCardAction(
        [&window, request](JobContext& context) -> Finish {
            auto upload = std::make_shared<StatsUpload>(
                UploadStatsRecords(request, context.vlp, context.prompts, context.progress));
            return [&window, upload] { finishStatsUpload(window, *upload); };
        },
        find<QProgressBar>(window, ctl::prg4), find<QLabel>(window, ctl::lblStats),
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

// The file is read and decoded under the wait cursor, with the import button off.
LogImport readLogFile(frmCardOptions& window, const std::string& file)
{
    const ui::WaitCursor busy;
    window.station().wizard.ImportChosen();
    window.mirror();
    // No stop flag is passed, so stopRequested() stays false during an import. The queued calls
    // hold their own widget pointers and may run after progress is gone.
    WidgetProgress progress(find<QProgressBar>(window, ctl::prgUpload), find<QLabel>(window, ctl::lblupload));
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
    // Told of both outcomes before the controls are mirrored: openImportedLog() does that on
    // success, the else branch on failure.
    station.wizard.ImportEnded(import.ok);
    if (import.ok)
        openImportedLog(window, import, *file);
    else
        window.mirror();
}

} // namespace

// The lambdas hold window by reference, so it has to outlive the actions set on it.
void installUploadActions(frmCardOptions& window)
{
    window.setAction(QString::fromStdString(ctl::bttnUpload), [&window] { UploadLogRecords(window); });
    window.setAction(QString::fromStdString(ctl::bttnUploadStats), [&window] { UploadStatsRecords(window); });
    window.setAction(QString::fromStdString(ctl::bttnOpenExisting), [&window] { ImportLogFile(window); });
}

} // namespace cw
