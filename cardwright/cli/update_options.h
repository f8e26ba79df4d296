// What update-card, option-card and sd-update share: the options that stand for the update pages
// (dataset edits, interface and its options, payout devices, bezel colours, PIN), the pages' model
// they fill, the build and the write through the KP7.
#pragma once

#include "cli/cli_util.h"
#include "cli/option_args.h"
#include "compose/bezel_settings.h"
#include "compose/dataset_model.h"
#include "compose/interface_page.h"
#include "compose/payout_devices.h"
#include "compose/update_card.h"
#include "compose/update_set.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace cw::cli {

inline constexpr const char* kUpdateOptionsHelp =
    "Update options:\n"
    "  dataset edits: --move-channel FROM:TO  --pulses CHANNEL:N  --cct-multiplier ROW:N  --cct-decimals ROW:N\n"
    "                 --mdb-country HHHH  --mdb-scaling N  --mdb-decimals N\n"
    "                 --merge   let --move-channel move onto a channel that pays another value\n"
    "  --update-codes DIR        look for the update-code files (ucd_*.e23) in DIR first\n"
    "  --interface CODE | --keep-interface   the interface to set (as shown, e.g. CC1), or \"No Change\"\n"
    "  --option CAPTION          tick an option box of the interface (repeatable), e.g. \"No Escrow Timeout\"\n"
    "  --inhibit 1,3,8           tick the inhibit boxes of these channels\n"
    "  --pulse-times HIGH,LOW,MULT   the three pulse number boxes (PL1, SP4)\n"
    "  --vlp-address N  --qpak   VLP address and \"QPAK Enabled\"\n"
    "  --cct-key DIGITS  --cct-address N  --cct-security None|DES   (CCT, CC2)\n"
    "  --payout-security \"None|Level 1|CMF 1-1|DES\"   (CC2)\n"
    "  --payout ENTRY:address=N,encrypted=0|1,key=DIGITS,checksum=8|16,security=TEXT,deskey=HEX\n"
    "                            a CC1 payout device (repeatable; entry 0 is the validator, 1..8 the\n"
    "                            channels the payout list shows); key= is 6 digits and needs encrypted=1,\n"
    "                            which also forces checksum=16\n"
    "  --load-saved-options      start the CC1 devices from the options saved for this dataset\n"
    "  bezel: --operational steady|flash:R,G,B  --disabled enable|disable:R,G,B  (absent: \"No Change\")\n"
    "         --stacker-full-red  --flash-note-in-bezel\n"
    "  --pin PIN                 \"Pin Check\" with this PIN (its first five characters)\n"
    "An option that cannot apply to the card being made is refused (exit 2): a bezel card takes only\n"
    "--keep-interface and --operational; a smart SD update takes none of the page options.\n";

// What option-card takes: the bezel options of page 8 and the PIN.
inline constexpr const char* kOptionCardHelp =
    "Options:\n"
    "  --update-codes DIR        look for the update-code files (ucd_*.e23) in DIR first\n"
    "  bezel: --operational steady|flash:R,G,B  --disabled enable|disable:R,G,B  (absent: \"No Change\")\n"
    "         --stacker-full-red  --flash-note-in-bezel\n"
    "  --pin PIN                 \"Pin Check\" with this PIN (its first five characters)\n"
    "Dataset edits and interface options do not apply to an option card and are refused (exit 2).\n";

// The card or file being made, for the options that apply to it.
enum class UpdateKind { DatasetCard, BezelCard, OptionCard, SmartSdFile };

// An option given that cannot apply to the kind of card: its usage error (2); -1 when all apply.
int refuseInapplicableOptions(const Usage& usage, const OptionArgs& args, UpdateKind kind);

// Parses argv (argv[0] the command name) against the shared options plus the command's own; the options
// that may be repeated (--option, --payout, the dataset edits) are kept in order. -1 to go on, else the
// exit code after help (0) or a usage error (2).
int parseUpdateArgs(const Usage& usage, int argc, char** argv, const std::set<std::string>& ownValues,
                    const std::set<std::string>& ownFlags, OptionArgs& args);

// The update pages as the options set them.
struct UpdatePages {
    UpdateSet set;
    DatasetModel dataset;
    InterfacePage interfacePage;
    PayoutDeviceTable payoutDevices;
    BezelSettings bezel;
    std::string cardInterface;
    bool stFile = false;
    bool bezelFile = false;
    std::filesystem::path dataFolder;

    UpdatePages();
};

// Loads FILE (.rbz a bezel file, else a dataset file) as page 5 does, applies the dataset edits and
// draws the pages. -1 when loaded, else the exit code after telling why (a refused edit: 2).
int loadUpdateFile(const Usage& usage, const std::string& file, const OptionArgs& args, UpdatePages& pages,
                    Prompts& prompts);
// Interface, options, payout devices, bezel. Returns an exit code for a refused option, else -1.
int applyPageOptions(const Usage& usage, const OptionArgs& args, UpdatePages& pages);

// The build context over the pages; imageFile is where the card image goes.
UpdateBuildContext buildContext(UpdatePages& pages, const OptionArgs& args, const std::optional<CrcTable>& crc,
                                const std::filesystem::path& imageFile, std::int16_t updateMode, bool otherSlotCard);

// The CRC table from the program folder; nothing after telling why.
std::optional<CrcTable> loadCrcTable(const Usage& usage);

// A card update: without --image-out the programmer is opened first (its slot goes into the image
// header), the image is built into the data folder, the user asked (unless --yes) and the image written.
// build makes the image at the path it is given and returns it, or nothing after telling why.
using CardBuilder = std::function<std::optional<std::filesystem::path>(const std::filesystem::path& image,
                                                                        bool otherSlotCard)>;
int runCardUpdate(const Usage& usage, const OptionArgs& args, Prompts& prompts, const CardBuilder& build);

} // namespace cw::cli
