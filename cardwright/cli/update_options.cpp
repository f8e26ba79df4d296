#include "cli/update_options.h"

#include "cli/dataset_edits.h"
#include "cli/option_args.h"
#include "cli/programmer_session.h"
#include "cli/terminal_progress.h"
#include "compose/cctalk_keys.h"
#include "compose/dataset_edit.h"
#include "compose/dataset_reader.h"
#include "station/card_image.h"
#include "station/format_actions.h"
#include "station/link_binding.h"
#include "station/startup.h"
#include "station/titles.h"
#include "station/update_codes.h"

#include <algorithm>
#include <memory>
#include <sstream>

namespace cw::cli {
namespace {

const std::set<std::string> kValueOptions = {
    "--update-codes", "--interface", "--option",    "--inhibit",         "--pulse-times", "--vlp-address",
    "--cct-key",      "--cct-address", "--cct-security", "--payout-security", "--payout",   "--operational",
    "--disabled",     "--pin",
};
const std::set<std::string> kFlagOptions = {"--keep-interface", "--qpak", "--load-saved-options", "--stacker-full-red",
                                            "--flash-note-in-bezel"};

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, separator))
        parts.push_back(part);
    return parts;
}

std::optional<int> wholeNumber(const std::string& text, int minimum, int maximum)
{
    if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const int n = std::stoi(text);
    if (n < minimum || n > maximum)
        return std::nullopt;
    return n;
}

bool oneOf(const std::vector<std::string>& items, const std::string& item)
{
    return std::find(items.begin(), items.end(), item) != items.end();
}

std::string listOf(const std::vector<std::string>& items)
{
    std::string out;
    for (const std::string& item : items)
        out += (out.empty() ? "" : ", ") + item;
    return out;
}

// "MODE" or "MODE:R,G,B".
bool parseColourOption(const std::string& text, std::string& mode, std::optional<BezelColour>& colour)
{
    const std::size_t colon = text.find(':');
    mode = text.substr(0, colon);
    if (colon == std::string::npos)
        return true;
    const std::vector<std::string> parts = split(text.substr(colon + 1), ',');
    if (parts.size() != 3)
        return false;
    BezelColour c{};
    for (int i = 0; i < 3; ++i) {
        const std::optional<int> n = wholeNumber(parts[i], 0, 255);
        if (!n)
            return false;
        c[i] = static_cast<std::uint8_t>(*n);
    }
    colour = c;
    return true;
}

// "--operational steady|flash[:R,G,B]", "--disabled enable|disable[:R,G,B]": the group leaves "No Change"
// and takes the mode (the second word is the group's other mode) and the colour when one is given.
bool applyBezelOption(const std::string& text, BezelGroup group, const char* usual, const char* other,
                      BezelSettings& bezel)
{
    std::string mode;
    std::optional<BezelColour> colour;
    if (!parseColourOption(text, mode, colour) || (mode != usual && mode != other))
        return false;
    const bool otherMode = mode == other;
    if (group == BezelGroup::Operational) {
        bezel.OperationalNoChangeClicked(false);
        bezel.operationalMode = otherMode ? OperationalMode::Flash : OperationalMode::Steady;
    } else {
        bezel.DisabledNoChangeClicked(false);
        bezel.disabledMode = otherMode ? DisabledMode::Disable : DisabledMode::Enable;
    }
    if (colour)
        bezel.colour(group) = *colour;
    return true;
}

// "ENTRY:address=N,encrypted=0|1,key=DIGITS,checksum=8|16,security=TEXT,deskey=HEX" into the table.
std::optional<std::string> applyPayout(const std::string& text, PayoutDeviceTable& table)
{
    const std::size_t colon = text.find(':');
    const std::optional<int> entry = wholeNumber(text.substr(0, colon), 0, kPayoutDevices - 1);
    if (!entry || colon == std::string::npos)
        return "expected ENTRY:key=value,... with ENTRY 0 to " + std::to_string(kPayoutDevices - 1);
    PayoutDevice& device = table[static_cast<std::size_t>(*entry)];
    for (const std::string& field : split(text.substr(colon + 1), ',')) {
        const std::size_t eq = field.find('=');
        const std::string key = field.substr(0, eq);
        const std::string value = eq == std::string::npos ? std::string() : field.substr(eq + 1);
        if (eq == std::string::npos)
            return "expected key=value in '" + field + "'";
        if (key == "address") {
            const std::optional<int> n = wholeNumber(value, 0, 255);
            if (!n)
                return "address must be 0 to 255";
            device.address = static_cast<std::uint8_t>(*n);
        } else if (key == "encrypted") {
            if (value != "0" && value != "1")
                return "encrypted must be 0 or 1";
            device.encrypted = value == "1";
        } else if (key == "key") {
            device.key = value;
        } else if (key == "checksum") {
            if (value != "8" && value != "16")
                return "checksum must be 8 or 16";
            device.checksum = value + " bit";
        } else if (key == "security") {
            device.security = value;
        } else if (key == "deskey") {
            device.desKey = value;
        } else {
            return "unknown payout field '" + key + "'";
        }
    }
    return std::nullopt;
}

CardSeal& cardSeal()
{
    static CardSeal seal;
    return seal;
}

} // namespace

int parseUpdateArgs(const Usage& usage, int argc, char** argv, const std::set<std::string>& ownValues,
                    const std::set<std::string>& ownFlags, OptionArgs& args)
{
    std::set<std::string> values = kValueOptions;
    values.insert(ownValues.begin(), ownValues.end());
    std::set<std::string> flags = kFlagOptions;
    flags.insert(ownFlags.begin(), ownFlags.end());
    const int code = parseOptionArgs(usage, argc, argv, values, flags, args,
                                     [](const std::string& option) { return isEditOption(option.c_str()); });
    if (code >= 0)
        return code;
    if (args.has("--interface") && args.has("--keep-interface"))
        return usageError(usage, "--interface and --keep-interface exclude each other");
    return -1;
}

UpdatePages::UpdatePages()
{
    const CcTalkKeySettings settings = ReadCcTalkKeySettings();
    payoutDevices = PayoutStartValues(settings.keys);
    interfacePage = InterfacePage(settings.keys.bnvKey);
    const DataFolder folder = prepareDataFolder(applicationDataFolder());
    if (folder.error.empty())
        dataFolder = folder.path;
}

bool loadUpdateFile(const Usage& usage, const std::string& file, const OptionArgs& args, UpdatePages& pages,
                    Prompts& prompts)
{
    pages.bezelFile = file.size() >= 4 && file.compare(file.size() - 4, 4, ".rbz") == 0;
    std::optional<LoadedUpdate> loaded =
        ReadUpdateFile(file, pages.bezelFile ? UpdateFileKind::Bezel : UpdateFileKind::Dataset, prompts);
    if (!loaded)
        return false;
    pages.set = std::move(loaded->set);
    pages.stFile = pages.set.stFile;
    if (pages.bezelFile)
        return true;
    pages.dataset = std::move(loaded->model);
    // Drawn only: the dataset stays as loaded unless an edit below changes it (each edit writes back).
    DrawDataset(pages.dataset);
    for (const auto& [option, value] : args.options) {
        if (!isEditOption(option.c_str()))
            continue;
        const std::optional<Edit> edit = makeEdit(option, value);
        if (!edit) {
            usageError(usage, "bad value for " + option + ": " + value);
            return false;
        }
        if (const EditRefusal refusal = (*edit)(pages.dataset)) {
            prompts.message(*refusal, productTitle, Icon::Warning, Buttons::Ok);
            return false;
        }
    }
    pages.interfacePage.FillInterfaceList(pages.set.interfaceCodes);
    return true;
}

int applyPageOptions(const Usage& usage, const OptionArgs& args, UpdatePages& pages)
{
    InterfacePage& page = pages.interfacePage;
    InterfaceControls& c = page.controls;
    const PayoutContext payout{pages.payoutDevices, pages.dataset, pages.dataFolder};
    if (args.has("--keep-interface"))
        page.SetKeepInterface(true);
    if (args.has("--interface")) {
        const std::string code = args.value("--interface");
        const auto row = std::find_if(page.rows.begin(), page.rows.end(),
                                      [&code](const InterfaceRow& r) { return r.code == code; });
        if (row == page.rows.end()) {
            std::vector<std::string> codes;
            for (const InterfaceRow& r : page.rows)
                codes.push_back(r.code);
            return usageError(usage, "the file offers no interface '" + code + "' (it offers: " + listOf(codes) + ")");
        }
        page.SelectInterface(static_cast<int>(row - page.rows.begin()), payout);
    }
    for (const auto& [option, value] : args.options) {
        if (option == "--option") {
            const std::string wanted = value; // clang 14 cannot capture a structured binding
            const auto box = std::find_if(c.op.begin(), c.op.end(),
                                          [&wanted](const Control& b) { return b.visible && b.text() == wanted; });
            if (box == c.op.end())
                return usageError(usage, "the chosen interface has no option \"" + value + "\"");
            box->checked = true;
        } else if (option == "--inhibit") {
            for (const std::string& part : split(value, ',')) {
                const std::optional<int> k = wholeNumber(part, 1, kInhibitBoxes);
                if (!k)
                    return usageError(usage, "--inhibit takes channels 1 to 8, separated by commas");
                c.chkInhibit[static_cast<std::size_t>(*k - 1)].checked = true;
            }
        } else if (option == "--pulse-times") {
            const std::vector<std::string> parts = split(value, ',');
            if (parts.size() != kPulseBoxes)
                return usageError(usage, "--pulse-times takes HIGH,LOW,MULT");
            for (int i = 0; i < kPulseBoxes; ++i)
                c.txtPulse[static_cast<std::size_t>(i)].caption = parts[static_cast<std::size_t>(i)];
        } else if (option == "--vlp-address") {
            if (!oneOf(VlpAddressItems(), value))
                return usageError(usage, "--vlp-address takes one of " + listOf(VlpAddressItems()));
            c.cmbVLPAddress.caption = value;
        } else if (option == "--cct-key") {
            c.txtCCTKey.caption = value;
        } else if (option == "--cct-address") {
            c.txtCCTAddress.caption = value;
        } else if (option == "--cct-security") {
            if (!oneOf(CcTalkSecurityItems(), value))
                return usageError(usage, "--cct-security takes one of " + listOf(CcTalkSecurityItems()));
            c.cmbCCTSecurity.caption = value;
        } else if (option == "--payout-security") {
            if (!oneOf(PayoutSecurityItems(), value))
                return usageError(usage, "--payout-security takes one of " + listOf(PayoutSecurityItems()));
            c.cmbPayoutSecurity.caption = value;
        }
    }
    if (args.has("--qpak"))
        c.chkQPAK.checked = true;
    if (args.has("--load-saved-options")) {
        if (const std::optional<std::string> problem = page.LoadSavedOptions(payout)) {
            std::fprintf(stderr, "cardwright-cli %s: %s\n", usage.command, problem->c_str());
            return kExitFailed;
        }
    }
    for (const auto& [option, value] : args.options) {
        if (option != "--payout")
            continue;
        if (const std::optional<std::string> problem = applyPayout(value, pages.payoutDevices))
            return usageError(usage, "--payout " + value + ": " + *problem);
    }

    BezelSettings& bezel = pages.bezel;
    if (args.has("--operational") &&
        !applyBezelOption(args.value("--operational"), BezelGroup::Operational, "steady", "flash", bezel))
        return usageError(usage, "--operational takes steady or flash, with :R,G,B from 0 to 255");
    if (args.has("--disabled") &&
        !applyBezelOption(args.value("--disabled"), BezelGroup::Disabled, "enable", "disable", bezel))
        return usageError(usage, "--disabled takes enable or disable, with :R,G,B from 0 to 255");
    bezel.stackerFull = args.has("--stacker-full-red");
    bezel.noteInBezel = args.has("--flash-note-in-bezel");
    return -1;
}

UpdateBuildContext buildContext(UpdatePages& pages, const OptionArgs& args, const std::optional<CrcTable>& crc,
                                const std::filesystem::path& imageFile, std::int16_t updateMode, bool otherSlotCard)
{
    FolderList extra;
    if (args.has("--update-codes"))
        extra.emplace_back(args.value("--update-codes"));
    return UpdateBuildContext{pages.set,
                              pages.dataset,
                              pages.interfacePage,
                              pages.payoutDevices,
                              pages.bezel,
                              pages.cardInterface,
                              crc,
                              pages.dataFolder,
                              imageFile,
                              UpdateCodeFolders(extra),
                              updateMode,
                              false,
                              pages.stFile,
                              otherSlotCard,
                              PinCheck{args.has("--pin"), args.value("--pin")},
                              [](std::uint8_t* block) { return cardSeal().CreateCardNumber(block); },
                              {}};
}

std::optional<CrcTable> loadCrcTable(const Usage& usage)
{
    const CrcTableLoad crc = LoadCrcTable(programFolder() / "tables.crc");
    if (!crc.table)
        fileError(usage, "tables.crc", crcTableMissingMessage(crc.error));
    return crc.table;
}

int runCardUpdate(const Usage& usage, const OptionArgs& args, Prompts& prompts, const CardBuilder& build)
{
    if (args.has("--image-out")) {
        if (args.has("--port") || args.has("--yes"))
            return usageError(usage, "--image-out writes a file and talks to no programmer: drop --port and --yes");
        return build(args.value("--image-out"), false) ? kExitOk : kExitFailed;
    }
    int port = 0;
    if (args.has("--port")) {
        const std::optional<int> n = wholeNumber(args.value("--port"), 1, 254);
        if (!n)
            return usageError(usage, "--port takes a COM number from 1 to 254");
        port = *n;
    }
    auto session = std::make_unique<ProgrammerSession>();
    std::string error;
    if (!OpenSession(*session, prompts, error, port))
        return sessionError(usage, *session, error);
    const std::optional<std::filesystem::path> image =
        build(session->dataFolder / kCardFileName, session->cardSlots.otherSlotCard != 0);
    if (!image)
        return kExitFailed;
    // A card with records is asked about once, by the question that names them.
    bool asked = false;
    if (!ConfirmEraseRecords(RecordsOnCard(*session, prompts), session->cardSlots.otherSlotCard != 0,
                             "write the update card", prompts, &asked))
        return kExitFailed;
    if (!asked &&
        prompts.message("The card in the KP7 will be overwritten with this update. Are you sure you want to continue",
                        productTitle, Icon::Question, Buttons::YesNo) != Answer::Yes)
        return kExitFailed;
    TerminalProgress progress;
    return WriteFormattedCard(*image, nullptr, session->vlp, session->port, prompts, progress) ? kExitOk : kExitFailed;
}

} // namespace cw::cli
