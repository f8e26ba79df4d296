// FormatCard (page 2) and FormatStatsCard (page 4): the questions and the image build run here on the
// user-interface thread, the transfer on the programmer worker.
#include "cards/card_image.h"
#include "station/format_actions.h"
#include "app/views/card_actions.h"
#include "app/views/frm_card_options.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QLabel>
#include <QProgressBar>

namespace cw {
namespace {

// Gathered afresh for each image, so the slot flag and the creation time belong to the moment of
// the build.
ImageTarget imageTarget(Station& station)
{
    return {station.dataFolder, station.wizard.state.otherSlotCard != 0, TodayCreationTime()};
}

// Packs the transfer for the worker. The port and the image path are copied into the job, so it
// does not read the station while the user interface may change it. Of successText only the
// pointer is kept, so the text must outlive the job.
Job writeCardJob(frmCardOptions& window, std::filesystem::path image, const char* successText)
{
    const int port = window.station().wizard.state.programmerPort;
    return [&window, image = std::move(image), successText, port](JobContext& context) -> Finish {
        const bool ok = WriteFormattedCard(image, successText, context.vlp, port, context.prompts, context.progress);
        // The result travels back in the returned step, which leaves the wizard and the window to
        // the user-interface thread.
        return [&window, ok] { window.CardWriteEnded(ok); };
    };
}

void FormatCard(frmCardOptions& window)
{
    Station& station = window.station();
    // The tests stop at the first refusal, so the user gets one message rather than several.
    if (refuseWhileBusy(window) || refuseWithoutCard(window) || !station.requireDataFolder(window.prompts()))
        return;
    const WizardState& state = station.wizard.state;
    const FormatRequest request{state.formatLogData, state.formatInitialisation, state.formatPacketLog,
                                imageTarget(station), station.payloads.ucd_1298_init_only, state.cardRecords};
    // No image means the action ends here, before the wizard has been told that a format started.
    const std::optional<std::filesystem::path> image = PrepareFormatCard(request, window.prompts());
    if (!image)
        return;
    station.wizard.FormatStarted();
    // Shows the started state before the job is posted. runCardAction then stops the polling until
    // the job has finished.
    window.mirror();
    const FormatChoice& choice = ChooseFormat(state.formatLogData, state.formatInitialisation, state.formatPacketLog);
    window.runCardAction(writeCardJob(window, *image, choice.successText), window.control<QProgressBar>(ctl::prgFormat),
                         window.control<QLabel>(ctl::lblFormat));
}

void FormatStatsCard(frmCardOptions& window)
{
    Station& station = window.station();
    if (refuseWhileBusy(window) || refuseWithoutCard(window) || !station.requireDataFolder(window.prompts()))
        return;
    if (auto* type = window.control<QComboBox>(ctl::cmbValType1))
        type->setCurrentText(QStringLiteral("TK480"));
    // Asked before the image is built and the wizard changes, so declining leaves both alone.
    if (!ConfirmFormatStatsCard(window.prompts(), station.wizard.state.cardRecords,
                                station.wizard.state.otherSlotCard != 0))
        return;
    // The PIN widgets are read here, on the user-interface thread, and travel on as plain values.
    const StatsFormatRequest request{imageTarget(station), station.payloads.ucd_1298, pinCheck(window)};
    const std::optional<std::filesystem::path> image = BuildStatsCardImage(
        request, station.updateSet.validatorType, [&station](uint8_t* block) { return station.cardSeal.CreateCardNumber(block); },
        window.prompts());
    if (!image)
        return;
    station.wizard.StatsFormatStarted();
    window.mirror();
    const int port = station.wizard.state.programmerPort;
    window.runCardAction(
        [&window, image = *image, port](JobContext& context) -> Finish {
            const bool ok = WriteFormattedCard(image, nullptr, context.vlp, port, context.prompts, context.progress);
            return [&window, ok] {
                // Must come before CardWriteEnded, which mirrors the wizard to the window and then
                // posts a new poll; the other way round, that mirror would miss this change.
                window.station().wizard.StatsFormatEnded(ok);
                window.CardWriteEnded(ok);
            };
        },
        window.control<QProgressBar>(ctl::prg4), window.control<QLabel>(ctl::lblStats));
}

} // namespace

// A missing tick box counts as unticked and a missing PIN box as empty text, so callers need no
// test of their own.
PinCheck pinCheck(frmCardOptions& window)
{
    const auto* chk = window.control<QCheckBox>(ctl::chkPin);
    const auto* pin = window.control<QLineEdit>(ctl::txtPin);
    return {chk && chk->isChecked(), pin ? pin->text().toStdString() : std::string()};
}

void installFormatActions(frmCardOptions& window)
{
    // The handlers hold the window by reference; the window stores them itself, so they do not
    // outlive it.
    window.setAction(QString::fromStdString(ctl::bttnFormatLog), [&window] { FormatCard(window); });
    window.setAction(QString::fromStdString(ctl::bttnFormatForStats), [&window] { FormatStatsCard(window); });
}

} // namespace cw
