// The format actions of the card pages: "Format Card" on the log page (audit log, packet log, hostless
// refill, initialisation) and "Format For Stats Collection" on the statistics page. Each asks before it
// erases the card, builds the image file, and writes it through the transfer engine. The window and
// cardwright-cli share these steps; the window runs the transfer on the programmer worker.
#pragma once

#include "cards/card_formats.h"
#include "station/link_binding.h"
#include "base/progress_sink.h"
#include "base/prompts.h"
#include "station/wizard_state.h"

#include <filesystem>
#include <functional>
#include <optional>

namespace cw {

struct FormatChoice {
    const char* question;    // asked with Yes, No and Cancel; only Yes formats
    const char* successText; // shown in the progress label after the transfer
    bool logImage;           // BuildLogImage, else BuildInitialisationImage
};

// By the wizard's flags: a packet log, else formatLogData (audit log), else formatInitialisation, else
// hostless refill.
const FormatChoice& ChooseFormat(bool formatLogData, bool formatInitialisation, bool formatPacketLog);

// The question asked before a write onto a card that holds records nobody has uploaded, naming what is
// lost ("... Erase them and <action>?"); nothing when the card holds none. action: "format the card",
// "write the update card".
std::optional<std::string> EraseRecordsQuestion(const CardRecords& records, bool otherSlotCard,
                                                const std::string& action);

// The one question before a write onto the card: EraseRecordsQuestion with No as the default when the card
// holds records, else the write's own question (none: nothing to ask). True when the write may go on.
bool ConfirmEraseRecords(const CardRecords& records, bool otherSlotCard, const std::string& action,
                         Prompts& prompts, const std::function<bool()>& ownQuestion = {});

struct FormatRequest {
    bool formatLogData = false;
    bool formatInitialisation = false;
    bool formatPacketLog = false;
    ImageTarget target;
    std::filesystem::path initialisationPayload; // "ucd_1298_init_only.e23"
    CardRecords records; // what the card in the KP7 holds
};

// Asks and builds. The image file to transfer, or nothing when the user did not answer Yes or the
// image could not be built; then the card is left alone and the user is told why. A card that holds
// records is asked about once, by the records question instead of the format's own.
std::optional<std::filesystem::path> PrepareFormatCard(const FormatRequest& request, Prompts& prompts);

struct StatsFormatRequest {
    ImageTarget target;
    std::filesystem::path payload; // "ucd_1298.e23"
    PinCheck pin;
};

// The question of the statistics page (the records question for a card that holds records); Yes formats.
bool ConfirmFormatStatsCard(Prompts& prompts, const CardRecords& records = {}, bool otherSlotCard = false);

// Builds the statistics card image (validatorType becomes "TK480"); nothing when the build failed,
// after telling the user why.
std::optional<std::filesystem::path> BuildStatsCardImage(const StatsFormatRequest& request, std::string& validatorType,
                                                         const CardNumberFn& createCardNumber, Prompts& prompts);

// Writes a built image to the card; on success the progress label shows successText (when given), on
// failure the user is told "Error transferring data to KP7 Card".
bool WriteFormattedCard(const std::filesystem::path& image, const char* successText, Vlp& vlp, int port,
                        Prompts& prompts, ProgressSink& progress);

} // namespace cw
