/*
 * Takes a card format from question to written card. The confirm functions ask once, the build
 * functions then make an image file and return its path, and WriteFormattedCard sends that file to
 * the card. The card is not written until that last step, so a refusal or failed build yields no
 * path and there is nothing to send. Callers must therefore confirm before they build and have a
 * path before they write; PrepareFormatCard does the first two in one call.
 */
#include "station/format_actions.h"

#include "base/titles.h"
#include "station/transfer.h"

namespace cw {
namespace {

const FormatChoice kLogFormat{
    "This function will erase any data on this card and format for Audit Logging. Are you sure you want to "
    "continue",
    "Inserted card now formatted for data logging", true};
const FormatChoice kInitialisationFormat{
    "This function will erase any data on this card and format for initialisation. Are you sure you want to "
    "continue",
    "Inserted card now formatted for initialisation.", false};
const FormatChoice kHostlessFormat{
    "This function will erase any data on this card and format for hostless refill mode. Are you sure you want "
    "to continue",
    "Inserted card now formatted for hostless refill mode.", true};
const FormatChoice kPacketLogFormat{
    "This function will erase any data on this card and format for VLP packet logging (KP7 logger). Are you sure "
    "you want to continue",
    "Inserted card now formatted for packet logging", true};

const std::string kFormatAction = "format the card";

bool AskYes(Prompts& prompts, const char* question)
{
    // No and Cancel both count as a refusal.
    return prompts.message(question, productTitle, Icon::Question, Buttons::YesNoCancel) == Answer::Yes;
}

// A failed build must not send whatever older image lies in the data folder.
std::optional<std::filesystem::path> Built(const BuildResult& result, std::filesystem::path image, Prompts& prompts)
{
    if (result)
        return image;
    // When told is set the user already knows of the failure, so a second message is left out.
    if (!result.told)
        prompts.message("The card image could not be built, so the card was not changed: " + result.reason,
                        productTitle, Icon::Warning);
    return std::nullopt;
}

} // namespace

const FormatChoice& ChooseFormat(bool formatLogData, bool formatInitialisation, bool formatPacketLog)
{
    // formatPacketLog counts only together with formatLogData; set alone, it ends at the hostless
    // format.
    if (formatLogData)
        return formatPacketLog ? kPacketLogFormat : kLogFormat;
    return formatInitialisation ? kInitialisationFormat : kHostlessFormat;
}

std::optional<std::string> EraseRecordsQuestion(const CardRecords& records, bool otherSlotCard,
                                                const std::string& action)
{
    if (!records.any())
        return std::nullopt;
    // One record of kind "log" in slot A reads "The card in slot A holds 1 log record that has not
    // been uploaded. Erase it and format the card?"; with 3 it becomes "records", "have" and
    // "them".
    return std::string("The card in ") + (otherSlotCard ? "the other slot" : "slot A") + " holds " +
           std::to_string(records.count) + " " + records.kind + (records.count == 1 ? " record" : " records") +
           " that " + (records.count == 1 ? "has" : "have") + " not been uploaded. Erase " +
           (records.count == 1 ? "it" : "them") + " and " + action + "?";
}

bool ConfirmEraseRecords(const CardRecords& records, bool otherSlotCard, const std::string& action,
                         Prompts& prompts, const std::function<bool()>& ownQuestion)
{
    // This question replaces the write's own, so the user is asked only once, and No is the
    // default because records would be lost.
    if (const std::optional<std::string> question = EraseRecordsQuestion(records, otherSlotCard, action))
        return prompts.message(*question, productTitle, Icon::Warning, Buttons::YesNoCancelDefaultNo) == Answer::Yes;
    // An empty ownQuestion means there is nothing to ask, and the write may go on.
    return !ownQuestion || ownQuestion();
}

std::optional<std::filesystem::path> PrepareFormatCard(const FormatRequest& request, Prompts& prompts)
{
    const FormatChoice& choice =
        ChooseFormat(request.formatLogData, request.formatInitialisation, request.formatPacketLog);
    if (!ConfirmEraseRecords(request.records, request.target.otherSlotCard, kFormatAction, prompts,
                             [&] { return AskYes(prompts, choice.question); }))
        return std::nullopt;
    // Hostless refill also takes this branch, with formatLogData false. The returned file name
    // must match the builder: log images use kCardAuditFileName, the initialisation image
    // kCardFileName.
    if (choice.logImage)
        return Built(BuildLogImage(request.target, request.formatLogData, request.formatPacketLog),
                     request.target.dataFolder / kCardAuditFileName, prompts);
    return Built(BuildInitialisationImage(request.target, request.initialisationPayload),
                 request.target.dataFolder / kCardFileName, prompts);
}

bool ConfirmFormatStatsCard(Prompts& prompts, const CardRecords& records, bool otherSlotCard)
{
    return ConfirmEraseRecords(records, otherSlotCard, kFormatAction, prompts, [&prompts] {
        return AskYes(prompts, "This will erase all data on this card and format for stats collection. Are you sure "
                               "you want to proceed?");
    });
}

std::optional<std::filesystem::path> BuildStatsCardImage(const StatsFormatRequest& request, std::string& validatorType,
                                                         const CardNumberFn& createCardNumber, Prompts& prompts)
{
    // validatorType is passed by reference for the builder to fill in, and prompts goes along so
    // that the build can speak to the user itself.
    return Built(BuildStatsImage(request.target, request.payload, validatorType, request.pin, createCardNumber, prompts),
                 request.target.dataFolder / kCardFileName, prompts);
}

bool WriteFormattedCard(const std::filesystem::path& image, const char* successText, Vlp& vlp, int port,
                        Prompts& prompts, ProgressSink& progress)
{
    if (!TransferDataToDevice(image, vlp, port, prompts, progress)) {
        // The stop request is looked at only after a failed transfer, so a transfer that completes
        // still counts as a success.
        if (progress.stopRequested())
            return false; // stopped by the user, who is leaving the program: nothing more to say
        prompts.message("Error transferring data to KP7 Card", productTitle, Icon::Warning);
        return false;
    }
    // A null successText leaves the progress label as it is.
    if (successText)
        progress.setText(successText);
    return true;
}

} // namespace cw
