// cardwright-cli format: formats the card in the KP7 as the card pages of the window do.
#include "cli/command.h"
#include "cli/option_args.h"
#include "cli/programmer_session.h"
#include "cli/terminal_progress.h"
#include "cli/terminal_prompts.h"
#include "cards/card_image.h"
#include "station/format_actions.h"
#include "app/startup.h"
#include "cards/update_codes.h"

#include <cstdio>
#include <map>

namespace cw::cli {
namespace {

const Usage kUsage{"format", "log|packet-log|hostless|init|stats [--pin PIN] [--yes]",
                   "Builds the card image of the chosen format in the data folder and writes it to the card in\n"
                   "the KP7, after asking the question the window asks (--yes answers it). --pin gives the\n"
                   "statistics card a card number made from the PIN (its first five characters).\n"
                   "It fails (1) when the question is declined or the card is not written.",
                   true};

struct Flags {
    bool formatLogData, formatInitialisation, formatPacketLog;
};

const std::map<std::string, Flags> kFormats = {
    {"log", {true, false, false}},
    {"packet-log", {true, false, true}},
    {"hostless", {false, false, false}},
    {"init", {false, true, false}},
};

ImageTarget imageTarget(const ProgrammerSession& session)
{
    return {session.dataFolder, session.cardSlots.otherSlotCard != 0, TodayCreationTime()};
}

int formatPlain(ProgrammerSession& session, const Flags& flags, Prompts& prompts)
{
    const FormatRequest request{flags.formatLogData,
                                flags.formatInitialisation,
                                flags.formatPacketLog,
                                imageTarget(session),
                                payloadPaths(UpdateCodeFolders()).ucd_1298_init_only,
                                RecordsOnCard(session, prompts)};
    const std::optional<std::filesystem::path> image = PrepareFormatCard(request, prompts);
    if (!image)
        return kExitFailed;
    const FormatChoice& choice = ChooseFormat(flags.formatLogData, flags.formatInitialisation, flags.formatPacketLog);
    TerminalProgress progress;
    return WriteFormattedCard(*image, choice.successText, session.vlp, session.port, prompts, progress) ? kExitOk
                                                                                                        : kExitFailed;
}

int formatStats(ProgrammerSession& session, const OptionArgs& args, Prompts& prompts)
{
    if (!ConfirmFormatStatsCard(prompts, RecordsOnCard(session, prompts), session.cardSlots.otherSlotCard != 0))
        return kExitFailed;
    const PinCheck pin{args.values.count("--pin") != 0, args.value("--pin")};
    const StatsFormatRequest request{imageTarget(session), payloadPaths(UpdateCodeFolders()).ucd_1298, pin};
    CardSeal cardSeal;
    std::string validatorType;
    const std::optional<std::filesystem::path> image = BuildStatsCardImage(
        request, validatorType, [&cardSeal](uint8_t* block) { return cardSeal.CreateCardNumber(block); }, prompts);
    if (!image)
        return kExitFailed;
    TerminalProgress progress;
    return WriteFormattedCard(*image, nullptr, session.vlp, session.port, prompts, progress) ? kExitOk : kExitFailed;
}

int runFormat(int argc, char** argv)
{
    OptionArgs args;
    if (const int code = parseOptionArgs(kUsage, argc, argv, {"--pin"}, {"--yes"}, args); code >= 0)
        return code;
    if (args.operands.size() != 1)
        return usageError(kUsage, "expected one card format");
    const std::string& format = args.operands[0];
    const bool stats = format == "stats";
    if (!stats && !kFormats.count(format))
        return usageError(kUsage, "unknown card format '" + format + "'");
    if (!stats && args.values.count("--pin"))
        return usageError(kUsage, "--pin goes with the stats format only");
    TerminalPrompts prompts(args.flags.count("--yes") != 0);
    ProgrammerSession session;
    std::string error;
    if (!OpenSession(session, prompts, error))
        return sessionError(kUsage, session, error);
    return stats ? formatStats(session, args, prompts) : formatPlain(session, kFormats.at(format), prompts);
}

const Registration reg{{"format", "format the card in the KP7 (log, packet log, hostless, init, stats)", runFormat}};

} // namespace
} // namespace cw::cli
