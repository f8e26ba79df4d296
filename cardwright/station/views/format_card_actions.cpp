// FormatCard (page 2) and FormatStatsCard (page 4): the questions and the image build run here on the
// user-interface thread, the transfer on the programmer worker.
#include "station/card_image.h"
#include "station/format_actions.h"
#include "station/views/card_actions.h"
#include "station/views/frm_card_options.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QLabel>
#include <QProgressBar>

namespace cw {
namespace {

template <typename Widget>
Widget* find(frmCardOptions& window, const char* name)
{
    return window.control<Widget>(QString::fromLatin1(name));
}

ImageTarget imageTarget(Station& station)
{
    // The other slot's value is reduced to yes or no: 0 gives false, anything else true. The
    // creation time is taken at the call, so each format gets the current one.
    return {station.dataFolder, station.wizard.state.otherSlotCard != 0, TodayCreationTime()};
}

// The bar and label of a page are hidden until an action first uses them.
void showProgress(Station& station, const char* bar, const char* label)
{
    station.wizard.controls[bar].visible = true;
    station.wizard.controls[label].visible = true;
}

// On success the update button is enabled, whichever page wrote the card.
Job writeCardJob(frmCardOptions& window, std::filesystem::path image, const char* successText)
{
    // Read here on the user-interface thread and copied into the job, so the worker does not reach
    // into the wizard's state during the transfer.
    const int port = window.station().wizard.state.programmerPort;
    return [&window, image = std::move(image), successText, port](JobContext& context) -> Finish {
        const bool ok = WriteFormattedCard(image, successText, context.vlp, port, context.prompts, context.progress);
        // The job changes no control itself: it hands the change back as a Finish with the result
        // copied in. After a failed write that Finish does nothing, and the update button keeps
        // the state it had.
        return [&window, ok] {
            if (ok)
                window.station().wizard.controls["bttnUpdateCard"].enabled = true;
        };
    };
}

void FormatCard(frmCardOptions& window)
{
    Station& station = window.station();
    // The guards stand before PrepareFormatCard(), so a refused action asks no format question and
    // builds no image.
    if (refuseWhileBusy(window) || refuseWithoutCard(window) || !station.requireDataFolder(window.prompts()))
        return;
    const WizardState& state = station.wizard.state;
    const FormatRequest request{state.formatLogData, state.formatInitialisation, state.formatPacketLog,
                                imageTarget(station), station.payloads.ucd_1298_init_only};
    const std::optional<std::filesystem::path> image = PrepareFormatCard(request, window.prompts());
    if (!image)
        return;
    showProgress(station, "prgFormat", "lblFormat");
    window.mirror();
    // Looked up with the same two flags that went into the request, so the success text and the
    // image describe one format.
    const FormatChoice& choice = ChooseFormat(state.formatLogData, state.formatInitialisation);
    window.runCardAction(writeCardJob(window, *image, choice.successText), find<QProgressBar>(window, "prgFormat"),
                         find<QLabel>(window, "lblFormat"));
}

PinCheck pinCheck(frmCardOptions& window)
{
    // Either widget may be missing: without the check box the check counts as off, without the
    // field the PIN is empty. The text is passed on even when the box is clear.
    const auto* chk = find<QCheckBox>(window, "chkPin");
    const auto* pin = find<QLineEdit>(window, "txtPin");
    return {chk && chk->isChecked(), pin ? pin->text().toStdString() : std::string()};
}

void FormatStatsCard(frmCardOptions& window)
{
    Station& station = window.station();
    if (refuseWhileBusy(window) || refuseWithoutCard(window) || !station.requireDataFolder(window.prompts()))
        return;
    // This only brings the page in line with the card; the request below is built without reading
    // the combo box.
    if (auto* type = find<QComboBox>(window, "cmbValType1"))
        type->setCurrentText(QStringLiteral("TK480"));
    if (!ConfirmFormatStatsCard(window.prompts()))
        return;
    // The update set's validator type once update sets exist; the statistics card always carries TK480.
    std::string validatorType;
    const StatsFormatRequest request{imageTarget(station), station.payloads.ucd_1298, pinCheck(window)};
    // The card number comes from the station's cardSeal through a callback, so the image builder
    // is handed no Station.
    const std::optional<std::filesystem::path> image = BuildStatsCardImage(
        request, validatorType, [&station](uint8_t* block) { return station.cardSeal.CreateCardNumber(block); },
        window.prompts());
    if (!image)
        return;
    // Disabled only once the image exists, because the early returns above have no Finish that
    // would enable the button again.
    station.wizard.controls["bttnFormatForStats"].enabled = false;
    showProgress(station, "prg4", "lblStats");
    window.mirror();
    Job write = writeCardJob(window, *image, nullptr);
    window.runCardAction(
        [&window, write = std::move(write)](JobContext& context) -> Finish {
            Finish finish = write(context);
            // The inner Finish runs first and enables bttnUpdateCard after a good write; the
            // format button then comes back whether the write succeeded or not, so a failed format
            // can be tried again.
            return [&window, finish] {
                finish();
                window.station().wizard.controls["bttnFormatForStats"].enabled = true;
            };
        },
        find<QProgressBar>(window, "prg4"), find<QLabel>(window, "lblStats"));
}

} // namespace

// The window is captured by reference here and in the jobs, so it has to outlive the installed
// actions and a running transfer.
void installFormatActions(frmCardOptions& window)
{
    window.setAction(QStringLiteral("bttnFormatLog"), [&window] { FormatCard(window); });
    window.setAction(QStringLiteral("bttnFormatForStats"), [&window] { FormatStatsCard(window); });
}

} // namespace cw
