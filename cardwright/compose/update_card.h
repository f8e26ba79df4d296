// The update cards: the dataset update card, the bezel update card, the option update card and the SD
// update file. Each is a card header block (4096 bytes) telling the validator what follows, the
// update-code files, and for dataset and bezel updates the loaded file. The layout of the images is in
// cards/update_card_layout.h; the header blocks built from the update pages are here. BuildUpdateImage and BuildOptionImage read the update pages' state at the moment of
// the press, read the update-code files and write the image file (or the SD update file).
#pragma once

#include "compose/bezel_settings.h"
#include "compose/dataset_model.h"
#include "compose/interface_page.h"
#include "compose/payout_devices.h"
#include "compose/update_set.h"
#include "cards/card_formats.h"
#include "cards/update_card_layout.h"
#include "cards/crc_table.h"
#include "base/prompts.h"
#include "cards/update_codes.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace cw {

inline constexpr const char* kCannotSaveConfiguration = "Cannot save configuration file ";
inline constexpr const char* kUpdateFileSaved = "Update file saved.";
inline constexpr const char* kSaveUpdateFilePrompt = "Save update file";
inline constexpr const char* kUpdateFileName = "update.tk2";
inline constexpr const char* kUpdateFileNameSt = "updateST.tk2";

// The update pages at the moment of the press.
struct UpdateChoices {
    const UpdateSet& set;
    const DatasetModel& dataset;
    const InterfacePage& interfacePage;
    const PayoutDeviceTable& payoutDevices;
    const BezelSettings& bezel;
    bool smartUpdate = false; // SD update file only
    bool stFile = false;
};

// Byte 0 of the dataset (its format number); 0 when no dataset is loaded.
std::uint8_t DatasetFormat(const UpdateSet& set);
// The interface the card switches the validator to: the first checked row of the interface list, else
// the one of the previous build (kept), else "VLP". kept takes the answer.
std::string ChooseCardInterface(const InterfacePage& page, std::string& kept);

// The dataset's checksums (CRC-16 from 0xFFFF, low byte first): the header section's over its bytes from
// 5 on, at bytes 3 and 4; each face record's over its bytes from 2 on, at bytes 0 and 1. The sections are
// joined again into the update set's datasetBytes.
void RefreshDatasetChecksums(DatasetModel& model, UpdateSet& set, const CrcTable& table);

// The scratch copy of the dataset in the data folder, rewritten at every load and every build so that it
// always holds the dataset the last card or file was made from.
inline constexpr const char* kDatasetScratchName = "dtmp.dst";
// Writes it; false with the message for the user in error. A data folder that is not named writes nothing.
bool KeepDatasetScratchCopy(const std::filesystem::path& dataFolder, const Bytes& datasetBytes, std::string& error);

// The loaded file with the dataset as edited written over it at the dataset's offset in the file.
Bytes ImageWithEditedDataset(const UpdateSet& set);

// The card header block of a dataset update card or SD update file (g, I: the padded lengths of the two
// update-code files). Fails, with the reason, for a number box or ccTalk key the card cannot carry.
BuildResult DatasetHeaderBlock(const UpdateChoices& choices, const std::string& cardInterface,
                               const CardNumber& cardNumber, std::uint32_t g, std::uint32_t I, Bytes& block);
Bytes BezelHeaderBlock(bool stFile, const BezelSettings& bezel, bool keepInterface, std::uint32_t g,
                       std::uint32_t f);
Bytes OptionHeaderBlock(bool tk480st, const CardNumber& cardNumber, const BezelSettings& bezel, std::uint32_t g);

// What a build reads and writes besides the update pages.
struct UpdateBuildContext {
    UpdateSet& set;
    DatasetModel& dataset;
    const InterfacePage& interfacePage;
    const PayoutDeviceTable& payoutDevices;
    const BezelSettings& bezel;
    std::string& cardInterface; // kept between builds
    const std::optional<CrcTable>& crc;
    std::filesystem::path dataFolder; // where the saved payout options go
    std::filesystem::path imageFile;  // the card image written
    FolderList codeFolders;           // where the update-code files are looked for
    std::int16_t updateMode = 0;      // 0 dataset card, 1 SD update file, 2 bezel card
    bool smartUpdate = false;
    bool stFile = false;
    bool otherSlotCard = false;
    PinCheck pin;
    CardNumberFn createCardNumber;
    // The SD update file's folder; when empty the user is asked ("Save update file").
    std::filesystem::path sdFolder;
};

struct UpdateBuild {
    BuildResult result;
    std::filesystem::path written; // the image file or the SD update file
    bool cancelled = false;        // the folder choice was cancelled: no file, no message
    bool missingUpdateCode = false;
    bool cardNumberRefused = false; // "Error creating card number" was told
};

// The dataset or bezel card image, or the SD update file, for ctx.updateMode. Every failure is told
// through prompts with the message the update page gives; nothing is written then.
UpdateBuild BuildUpdateImage(UpdateBuildContext& ctx, Prompts& prompts);
// The option update card for the machine chosen ("TK480" or "TK480ST"); validatorType takes it. A
// failure is told through prompts; nothing is written then.
UpdateBuild BuildOptionImage(UpdateBuildContext& ctx, bool tk480st, std::string& validatorType, Prompts& prompts);

} // namespace cw
