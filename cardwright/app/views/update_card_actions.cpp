/*
 * Turns three button clicks into an update card, an option update card or the start of the SD
 * update. The two card handlers check that the action may start, tell the wizard, build the image
 * on the user-interface thread and hand its path to a worker job. The job only writes the card;
 * its finishing step, back on the user-interface thread, reports the outcome to the wizard and has
 * the card identified again. In SD mode the built file is itself the result, so no job runs.
 */
#include "app/views/update_card_actions.h"

#include "compose/update_card.h"
#include "cards/card_image.h"
#include "station/format_actions.h"
#include "base/titles.h"
#include "app/views/card_actions.h"
#include "app/views/frm_card_options.h"

#include <QAbstractButton>
#include <QLabel>
#include <QProgressBar>
#include <QSettings>

namespace cw {
namespace {

const QString kUpdateCodesSetting = QStringLiteral("updateCodes/folder");

QSettings settings()
{
    // QSettings can be neither copied nor moved, so it has to be returned as an unnamed temporary;
    // a named local would not compile.
    return QSettings(QStringLiteral("Cardwright"), QStringLiteral("Cardwright"));
}

UpdateBuildContext buildContext(frmCardOptions& window)
{
    Station& st = window.station();
    const WizardState& state = st.wizard.state;
    // The values are matched by position, so their order must follow the fields of
    // UpdateBuildContext. The card-number callback holds the station by reference, so the context
    // must not outlive it.
    return UpdateBuildContext{st.updateSet,
                              st.dataset,
                              st.interfacePage,
                              st.payoutDevices,
                              st.bezel,
                              st.cardInterface,
                              st.crc.table,
                              st.dataFolder,
                              st.dataFolder / kCardFileName,
                              st.codeFolders(),
                              state.updateMode,
                              state.smartUpdate,
                              state.stFile,
                              state.otherSlotCard != 0,
                              pinCheck(window),
                              [&st](std::uint8_t* block) { return st.cardSeal.CreateCardNumber(block); },
                              {}};
}

// After a missing update-code file: the user may name the folder that holds them, kept for next time.
void offerUpdateCodesFolder(frmCardOptions& window)
{
    Prompts& prompts = window.prompts();
    if (prompts.message("Do you want to choose the folder that holds the update-code files (ucd_*.e23)?",
                        productTitle, Icon::Question, Buttons::YesNo) != Answer::Yes)
        return;
    const std::optional<std::string> folder =
        prompts.chooseFolder("Folder of the update-code files", window.station().updateCodesFolder.string());
    // A cancelled or empty choice leaves both the station's folder and the saved setting as they
    // were.
    if (!folder || folder->empty())
        return;
    window.station().setUpdateCodesFolder(*folder);
    settings().setValue(kUpdateCodesSetting, QString::fromStdString(*folder));
}

// A card that holds records nobody has uploaded is written only on the user's word.
bool confirmOverwrite(frmCardOptions& window, const std::string& action)
{
    const WizardState& state = window.station().wizard.state;
    return ConfirmEraseRecords(state.cardRecords, state.otherSlotCard != 0, action, window.prompts());
}

// The port and image path are captured by value here, on the user-interface thread, because the
// job itself must not read the station. Only the returned finishing step touches the wizard.
Job writeJob(frmCardOptions& window, const std::filesystem::path& image, bool optionCard)
{
    const int port = window.station().wizard.state.programmerPort;
    return [&window, image, port, optionCard](JobContext& context) -> Finish {
        const bool ok = WriteFormattedCard(image, nullptr, context.vlp, port, context.prompts, context.progress);
        return [&window, ok, optionCard] {
            Wizard& wizard = window.station().wizard;
            if (optionCard)
                wizard.OptionCardEnded(ok);
            else
                wizard.UpdateCardEnded(ok, false);
            window.CardWriteEnded(ok);
        };
    };
}

void UpdateCardPressed(frmCardOptions& window)
{
    Station& st = window.station();
    Wizard& wizard = st.wizard;
    const bool sd = wizard.state.updateMode == SdUpdateFile;
    if (refuseWhileBusy(window))
        return;
    // With updateMode equal to SdUpdateFile, sd is true and this whole test is skipped: no card,
    // data folder or overwrite answer is asked for. Otherwise the question comes last, so the user
    // sees it only once the other checks have passed.
    if (!sd && (refuseWithoutCard(window) || !st.requireDataFolder(window.prompts()) ||
                !confirmOverwrite(window, "write the update card")))
        return;
    wizard.UpdateCardStarted();
    window.mirror();
    UpdateBuildContext context = buildContext(window);
    const UpdateBuild build = BuildUpdateImage(context, window.prompts());
    if (build.missingUpdateCode)
        offerUpdateCodesFolder(window);
    if (sd) {
        if (build.result)
            window.prompts().message(std::string(kUpdateFileSaved) + "\n" + build.written.string(), productTitle,
                                     Icon::Warning);
        wizard.UpdateCardEnded(build.result.ok, false);
        window.mirror();
        return;
    }
    if (!build.result) {
        wizard.UpdateCardEnded(false, build.cardNumberRefused);
        window.mirror();
        return;
    }
    // A false return means the job was not taken, so its finishing step will not run and the
    // wizard must be told here that the write ended.
    if (!window.runCardAction(writeJob(window, build.written, false), window.control<QProgressBar>(ctl::prg1),
                              window.control<QLabel>(ctl::Label1))) {
        wizard.UpdateCardEnded(false, false);
        window.mirror();
    }
}

void CreateOptionsPressed(frmCardOptions& window)
{
    Station& st = window.station();
    if (refuseWhileBusy(window) || refuseWithoutCard(window) || !st.requireDataFolder(window.prompts()) ||
        !confirmOverwrite(window, "write the option update card"))
        return;
    st.wizard.OptionCardStarted();
    window.mirror();
    const auto* tk480st = window.control<QAbstractButton>(indexed(ctl::optMachine, 1));
    UpdateBuildContext context = buildContext(window);
    // A missing option button counts as not checked, so the build then gets false.
    const UpdateBuild build =
        BuildOptionImage(context, tk480st && tk480st->isChecked(), st.updateSet.validatorType, window.prompts());
    if (build.missingUpdateCode)
        offerUpdateCodesFolder(window);
    if (!build.result)
        return;
    if (!window.runCardAction(writeJob(window, build.written, true), window.control<QProgressBar>(ctl::prg3),
                              window.control<QLabel>(ctl::lblOptionUpdate))) {
        st.wizard.OptionCardEnded(false);
        window.mirror();
    }
}

void StartSdUpdate(frmCardOptions& window)
{
    // Checked before polling stops, so a refused click leaves the polling and the wizard
    // untouched.
    if (refuseWhileBusy(window))
        return;
    window.stopPolling();
    window.station().wizard.BeginSdUpdate();
    window.mirror();
}

} // namespace

void installUpdateCardActions(frmCardOptions& window)
{
    const QString chosen = settings().value(kUpdateCodesSetting).toString();
    // With nothing saved the string is empty and the station keeps the folder it already has.
    if (!chosen.isEmpty())
        window.station().setUpdateCodesFolder(chosen.toStdString());
    window.setAction(QString::fromStdString(ctl::bttnUpdateCard), [&window] { UpdateCardPressed(window); });
    window.setAction(QString::fromStdString(ctl::bttnCreateOptions), [&window] { CreateOptionsPressed(window); });
    window.setAction(QString::fromStdString(ctl::bttnSdUpdate), [&window] { StartSdUpdate(window); });
}

} // namespace cw
