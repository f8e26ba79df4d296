/*
 * Turns the command line of an update into the page state the update is built from, then sees the
 * build through to an image file or a card. UpdatePages holds that state: loadUpdateFile fills it
 * and applies the dataset edits, applyPageOptions sets interface, payout and bezel choices on top,
 * and buildContext gathers it for the builder. The load has to come before the page options, which
 * search the interface rows it fills. The parsing, refusing, loading and applying steps return -1
 * to go on and an exit code otherwise.
 */
#include "cli/update_options.h"

#include "cli/dataset_edits.h"
#include "cli/option_args.h"
#include "cli/programmer_session.h"
#include "cli/terminal_progress.h"
#include "compose/cctalk_keys.h"
#include "compose/dataset_edit.h"
#include "compose/dataset_reader.h"
#include "compose/payout_dialog.h"
#include "cards/card_image.h"
#include "station/format_actions.h"
#include "station/link_binding.h"
#include "app/startup.h"
#include "base/titles.h"
#include "cards/update_codes.h"

#include <algorithm>
#include <memory>
#include <sstream>

namespace cw::cli {
namespace {

// Common to the update commands; parseUpdateArgs adds a command's own options to a copy. The
// dataset edits are not listed, because isEditOption knows them by their form.
const std::set<std::string> kValueOptions = {
    "--update-codes", "--interface", "--option",    "--inhibit",         "--pulse-times", "--vlp-address",
    "--cct-key",      "--cct-address", "--cct-security", "--payout-security", "--payout",   "--operational",
    "--disabled",     "--pin",
};
const std::set<std::string> kFlagOptions = {"--keep-interface", "--qpak", "--load-saved-options", "--stacker-full-red",
                                            "--flash-note-in-bezel", "--merge"};

// The options of page 7 besides "No Change": they apply to a dataset card or standard SD file only.
const std::vector<std::string> kInterfaceOptions = {
    "--interface", "--option",        "--inhibit", "--pulse-times", "--vlp-address", "--qpak",
    "--cct-key",   "--cct-address",   "--cct-security", "--payout-security", "--payout", "--load-saved-options",
};

// An empty part in the middle is kept but one at the end is not: "1,,2" gives three parts, "1,2,"
// gives two, and an empty text gives none.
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
    // Digits alone are let through, so a sign or a blank is refused, and at most nine of them,
    // because 999999999 still fits an int and std::stoi cannot overflow. Leading zeros are fine:
    // "007" is 7.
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
    // Without a colon the count is npos and the whole text becomes the mode; colour then stays
    // empty, which tells the caller that none was given.
    mode = text.substr(0, colon);
    if (colon == std::string::npos)
        return true;
    const std::vector<std::string> parts = split(text.substr(colon + 1), ',');
    if (parts.size() != 3)
        return false;
    // Filled aside, so colour is set only after all three parts have passed: "flash:255,0,300"
    // fails at the third part and leaves it empty.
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
    // The whole text is judged before the group is touched, so a refused option changes nothing in
    // bezel.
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
    // A mode without a colour leaves the group's present colour as it stands.
    if (colour)
        bezel.colour(group) = *colour;
    return true;
}

// "ENTRY:address=N,encrypted=0|1,key=DIGITS,checksum=8|16,security=TEXT,deskey=HEX" into the table, by the
// rules of "Set CC1 Options": only the rows the lists show (the validator, and the payout devices of
// channels 1..8 with faces), a 6-digit key that is stored only while encryption is on, and 16-bit
// checksums while it is on.
std::optional<std::string> applyPayout(const std::string& text, PayoutDeviceTable& table, const DatasetModel& dataset)
{
    const std::size_t colon = text.find(':');
    const std::optional<int> entry = wholeNumber(text.substr(0, colon), 0, 8);
    if (!entry || colon == std::string::npos)
        return "expected ENTRY:key=value,... with ENTRY 0 (the validator) or a channel from 1 to 8";
    if (*entry != kValidatorEntry && !HasPayoutRow(dataset, *entry))
        return "channel " + std::to_string(*entry) + " has no faces, so the payout list has no row for it";
    // The fields go into a copy that replaces the row at the very end, so an entry refused halfway
    // leaves the table as it was.
    PayoutDevice device = table[static_cast<std::size_t>(*entry)];
    // Held back until all fields are read, because whether they are allowed depends on the
    // encryption setting, which may come later in the list: "key=123456,encrypted=1" works as well
    // as the other way round.
    std::optional<std::string> key, checksum;
    for (const std::string& field : split(text.substr(colon + 1), ',')) {
        const std::size_t eq = field.find('=');
        const std::string name = field.substr(0, eq);
        // The first '=' separates name and value. Without one, eq + 1 would wrap to 0 and pass the
        // whole field off as the value, hence the test.
        const std::string value = eq == std::string::npos ? std::string() : field.substr(eq + 1);
        if (eq == std::string::npos)
            return "expected key=value in '" + field + "'";
        if (name == "address") {
            const std::optional<int> n = wholeNumber(value, 0, 255);
            if (!n)
                return "address must be 0 to 255";
            device.address = static_cast<std::uint8_t>(*n);
        } else if (name == "encrypted") {
            if (value != "0" && value != "1")
                return "encrypted must be 0 or 1";
            device.encrypted = value == "1";
        } else if (name == "key") {
            if (!IsBnvKey(value))
                return kKeyLengthMessage;
            key = value;
        } else if (name == "checksum") {
            if (value != "8" && value != "16")
                return "checksum must be 8 or 16";
            // Kept in the table's wording, so "16" becomes "16 bit".
            checksum = value + " bit";
        } else if (name == "security") {
            // The validator and the payout devices choose from different lists.
            const std::vector<std::string>& items = *entry == kValidatorEntry ? CcTalkSecurityItems()
                                                                              : PayoutDeviceSecurityItems();
            if (!oneOf(items, value))
                return "security takes one of " + listOf(items);
            device.security = value;
        } else if (name == "deskey") {
            if (!IsHexDesKey(value))
                return kDesKeyMessage;
            device.desKey = value;
        } else {
            return "unknown payout field '" + name + "'";
        }
    }
    // device started as a copy of the row, so a key without encrypted=1 is accepted when the row
    // already has encryption on.
    if (key && !device.encrypted)
        return "key= needs encrypted=1 (the key is kept as it is while encryption is off)";
    // An 8-bit checksum asked for by name is refused here rather than silently replaced by the
    // 16-bit rule below.
    if (device.encrypted && checksum == "8 bit")
        return "checksum is 16 bit while encryption is on";
    if (key)
        device.key = *key;
    // Turning encryption on moves the checksum to 16 bit even when the entry does not mention it.
    // Turning it off does not move it back: the old checksum stays unless checksum= gives another.
    if (device.encrypted)
        device.checksum = "16 bit";
    else if (checksum)
        device.checksum = *checksum;
    table[static_cast<std::size_t>(*entry)] = device;
    return std::nullopt;
}

// An option of page 7 applies while its control is shown and enabled for the chosen interface.
bool applies(const Control& control)
{
    return control.visible && control.enabled;
}

CardSeal& cardSeal()
{
    // Built when the first card number is asked for and kept until the program ends, so later
    // calls use the same seal.
    static CardSeal seal;
    return seal;
}

} // namespace

int parseUpdateArgs(const Usage& usage, int argc, char** argv, const std::set<std::string>& ownValues,
                    const std::set<std::string>& ownFlags, OptionArgs& args)
{
    // The shared lists are constants, so the command's own options are merged into copies.
    std::set<std::string> values = kValueOptions;
    values.insert(ownValues.begin(), ownValues.end());
    std::set<std::string> flags = kFlagOptions;
    flags.insert(ownFlags.begin(), ownFlags.end());
    const int code = parseOptionArgs(usage, argc, argv, values, flags, args,
                                     [](const std::string& option) { return isEditOption(option.c_str()); });
    if (code >= 0)
        return code;
    // Without this test applyPageOptions would carry out both, first keeping the interface and
    // then selecting another.
    if (args.has("--interface") && args.has("--keep-interface"))
        return usageError(usage, "--interface and --keep-interface exclude each other");
    return -1;
}

UpdatePages::UpdatePages()
{
    // The saved ccTalk keys are read once and start off both the payout rows and the key of the
    // interface page.
    const CcTalkKeySettings settings = ReadCcTalkKeySettings();
    payoutDevices = PayoutStartValues(settings.keys);
    interfacePage = InterfacePage(settings.keys.bnvKey);
    const DataFolder folder = prepareDataFolder(applicationDataFolder());
    // A data folder that cannot be used is no error at this point; dataFolder is simply not set.
    // OpenSession checks the folder again and reports the reason when a programmer is needed.
    if (folder.error.empty())
        dataFolder = folder.path;
}

int refuseInapplicableOptions(const Usage& usage, const OptionArgs& args, UpdateKind kind)
{
    // Indexed by the numeric value of UpdateKind, so the entries have to stand in the order of
    // that enum.
    static const char* const what[] = {"a dataset update card", "a bezel update card", "an option card",
                                       "a smart SD update"};
    auto refuse = [&](const std::string& option) {
        return usageError(usage, option + " does not apply to " + what[static_cast<int>(kind)]);
    };
    // A dataset card has all the pages, so nothing is refused for it. The checks below deal with
    // the bezel card, the option card and the smart SD file.
    if (kind == UpdateKind::DatasetCard)
        return -1;
    // Edits cannot be asked for by name with has(), so the options given are walked and tested by
    // their form.
    for (const auto& [option, value] : args.options)
        if (isEditOption(option.c_str()))
            return refuse(option);
    if (args.has("--merge"))
        return refuse("--merge");
    for (const std::string& option : kInterfaceOptions)
        if (args.has(option))
            return refuse(option);
    // Of the three kinds left, the bezel card alone may keep the interface.
    if (kind != UpdateKind::BezelCard && args.has("--keep-interface"))
        return refuse("--keep-interface");
    if (kind == UpdateKind::SmartSdFile && args.has("--operational"))
        return refuse("--operational");
    // The option card takes these bezel settings. A bezel card is left with --operational, and a
    // smart SD file with none of the bezel options.
    if (kind != UpdateKind::OptionCard)
        for (const char* option : {"--disabled", "--stacker-full-red", "--flash-note-in-bezel"})
            if (args.has(option))
                return refuse(option);
    return -1;
}

int loadUpdateFile(const Usage& usage, const std::string& file, const OptionArgs& args, UpdatePages& pages,
                   Prompts& prompts)
{
    // The ending, in lower case, picks the reader: "x.rbz" is read as a bezel file and any other
    // name as a dataset. The length test keeps size() - 4 from wrapping on names shorter than four
    // characters.
    const bool bezelFile = file.size() >= 4 && file.compare(file.size() - 4, 4, ".rbz") == 0;
    std::optional<LoadedUpdate> loaded =
        ReadUpdateFile(file, bezelFile ? UpdateFileKind::Bezel : UpdateFileKind::Dataset, prompts);
    if (!loaded)
        return kExitFailed;
    pages.bezelFile = bezelFile;
    pages.set = std::move(loaded->set);
    // Read from pages.set, because loaded->set has just been moved away.
    pages.stFile = pages.set.stFile;
    // For a bezel file the work ends here: no dataset is taken over, no edit is applied and the
    // interface list is not filled.
    if (pages.bezelFile)
        return -1;
    pages.dataset = std::move(loaded->model);
    // Drawn only: the dataset stays as loaded unless an edit below changes it (each edit writes back).
    DrawDataset(pages.dataset);
    // Gives the edits access to the payout table as well as the dataset, along with the choice
    // made by --merge.
    EditTarget target{pages.dataset, &pages.payoutDevices, args.has("--merge")};
    // Edits run in the order typed, each on the result of the one before. The first that cannot be
    // read or is refused ends the command with a usage error.
    for (const auto& [option, value] : args.options) {
        if (!isEditOption(option.c_str()))
            continue;
        const std::optional<Edit> edit = makeEdit(option, value);
        if (!edit)
            return usageError(usage, "bad value for " + option + ": " + value);
        if (const EditRefusal refusal = (*edit)(target))
            return usageError(usage, option + " " + value + ": " + *refusal);
    }
    // The interface rows have to be in place before applyPageOptions, which looks up the
    // --interface code among them.
    pages.interfacePage.FillInterfaceList(pages.set.interfaceCodes);
    return -1;
}

namespace {

// The control of page 7 that an option sets; nothing for the options that check their own.
const Control* controlOf(const InterfaceControls& c, const std::string& option)
{
    // The first box answers for the whole group, here and for the pulse times.
    if (option == "--inhibit")
        return &c.chkInhibit[0];
    if (option == "--pulse-times")
        return &c.txtPulse[0];
    if (option == "--vlp-address")
        return &c.cmbVLPAddress;
    if (option == "--cct-key")
        return &c.txtCCTKey;
    if (option == "--cct-address")
        return &c.txtCCTAddress;
    if (option == "--cct-security")
        return &c.cmbCCTSecurity;
    if (option == "--payout-security")
        return &c.cmbPayoutSecurity;
    return nullptr;
}

std::string chosenInterface(const UpdatePages& pages)
{
    const InterfacePage& page = pages.interfacePage;
    if (page.keepInterface)
        return "\"No Change\"";
    return page.selectedInterface.empty() ? std::string("(none: no file loaded)") : page.selectedInterface;
}

} // namespace

int applyPageOptions(const Usage& usage, const OptionArgs& args, UpdatePages& pages)
{
    InterfacePage& page = pages.interfacePage;
    InterfaceControls& c = page.controls;
    const PayoutContext payout{pages.payoutDevices, pages.dataset, pages.dataFolder};
    if (args.has("--keep-interface"))
        page.SetKeepInterface(true);
    // Chosen ahead of the other page options, wherever it stands on the command line, because the
    // interface decides which controls are shown and enabled, and the checks below refuse options
    // whose control is not.
    if (args.has("--interface")) {
        const std::string code = args.value("--interface");
        const auto row = std::find_if(page.rows.begin(), page.rows.end(),
                                      [&code](const InterfaceRow& r) { return r.code == code; });
        // The message lists the codes the loaded file does offer, since they differ from file to
        // file.
        if (row == page.rows.end()) {
            std::vector<std::string> codes;
            for (const InterfaceRow& r : page.rows)
                codes.push_back(r.code);
            return usageError(usage, "the file offers no interface '" + code + "' (it offers: " + listOf(codes) + ")");
        }
        // The page selects by position, so the row found is turned into its index.
        page.SelectInterface(static_cast<int>(row - page.rows.begin()), payout);
    }
    // Follows the order typed. For the text and list fields a repeated option replaces the earlier
    // value, while --option and --inhibit only tick boxes, so repeats add up.
    for (const auto& [option, value] : args.options) {
        if (const Control* control = controlOf(c, option); control && !applies(*control))
            return usageError(usage, option + " does not apply to the interface " + chosenInterface(pages));
        if (option == "--option") {
            const std::string wanted = value; // clang 14 cannot capture a structured binding
            // The box is found by its caption, which must match exactly, and just among those that
            // are shown and enabled.
            const auto box = std::find_if(c.op.begin(), c.op.end(),
                                          [&wanted](const Control& b) { return applies(b) && b.text() == wanted; });
            if (box == c.op.end())
                return usageError(usage, "the chosen interface has no option \"" + value + "\"");
            box->checked = true;
        } else if (option == "--inhibit") {
            for (const std::string& part : split(value, ',')) {
                const std::optional<int> k = wholeNumber(part, 1, kInhibitBoxes);
                if (!k)
                    return usageError(usage, "--inhibit takes channels 1 to 8, separated by commas");
                // Channels count from 1 and boxes from 0: "1,3" ticks boxes 0 and 2.
                c.chkInhibit[static_cast<std::size_t>(*k - 1)].checked = true;
            }
        } else if (option == "--pulse-times") {
            const std::vector<std::string> parts = split(value, ',');
            // Only the number of parts is judged here; each goes into its box as typed, in the
            // order HIGH, LOW, MULT.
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
    // Checked apart from the loop above: --qpak and --load-saved-options are flags and never
    // appear in args.options. Both payout options depend on the payout frame being shown and
    // enabled.
    for (const auto& [option, control] : {std::pair<const char*, const Control*>{"--qpak", &c.chkQPAK},
                                          {"--load-saved-options", &c.fraPayout},
                                          {"--payout", &c.fraPayout}})
        if (args.has(option) && !applies(*control))
            return usageError(usage, std::string(option) + " does not apply to the interface " + chosenInterface(pages));
    if (args.has("--qpak"))
        c.chkQPAK.checked = true;
    if (args.has("--load-saved-options")) {
        // Saved options are loaded before the --payout entries, so an entry on the command line is
        // applied on top of them. A failure here is not a mistake in the arguments, hence
        // kExitFailed instead of a usage error.
        if (const std::optional<std::string> problem = page.LoadSavedOptions(payout)) {
            std::fprintf(stderr, "cardwright-cli %s: %s\n", usage.command, problem->c_str());
            return kExitFailed;
        }
    }
    // Each --payout changes one row and starts from the row as it stands, so "1:encrypted=1"
    // followed by "1:address=5" ends with both settings in channel 1.
    for (const auto& [option, value] : args.options) {
        if (option != "--payout")
            continue;
        if (const std::optional<std::string> problem = applyPayout(value, pages.payoutDevices, pages.dataset))
            return usageError(usage, "--payout " + value + ": " + *problem);
    }

    BezelSettings& bezel = pages.bezel;
    // The map holds the last value of an option, so when --operational or --disabled is repeated,
    // the last one counts.
    if (args.has("--operational") &&
        !applyBezelOption(args.value("--operational"), BezelGroup::Operational, "steady", "flash", bezel))
        return usageError(usage, "--operational takes steady or flash, with :R,G,B from 0 to 255");
    if (args.has("--disabled") &&
        !applyBezelOption(args.value("--disabled"), BezelGroup::Disabled, "enable", "disable", bezel))
        return usageError(usage, "--disabled takes enable or disable, with :R,G,B from 0 to 255");
    // Set both ways: leaving the flag out switches the setting off, whatever it was before.
    bezel.stackerFull = args.has("--stacker-full-red");
    bezel.noteInBezel = args.has("--flash-note-in-bezel");
    return -1;
}

UpdateBuildContext buildContext(UpdatePages& pages, const OptionArgs& args, const std::optional<CrcTable>& crc,
                                const std::filesystem::path& imageFile, std::int16_t updateMode, bool otherSlotCard)
{
    FolderList extra;
    // The folder given by the user is an addition; UpdateCodeFolders makes the full search list
    // from it, and gets an empty list when the option is absent.
    if (args.has("--update-codes"))
        extra.emplace_back(args.value("--update-codes"));
    // Filled by position, so the entries have to keep the order UpdateBuildContext expects.
    // PinCheck gets the presence of --pin apart from its text, because value() returns an empty
    // string both for an empty PIN and for none at all.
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
    // The failure is reported here, so a caller that gets nothing back can simply stop.
    if (!crc.table)
        fileError(usage, "tables.crc", crcTableMissingMessage(crc.error));
    return crc.table;
}

int runCardUpdate(const Usage& usage, const OptionArgs& args, Prompts& prompts, const CardBuilder& build)
{
    if (args.has("--image-out")) {
        if (args.has("--port") || args.has("--yes"))
            return usageError(usage, "--image-out writes a file and talks to no programmer: drop --port and --yes");
        // No programmer is asked on this path, so the builder is told there is no card in the
        // other slot.
        return build(args.value("--image-out"), false) ? kExitOk : kExitFailed;
    }
    // 0 stands for no choice and makes OpenSession look for the port itself, which is why --port
    // starts at 1.
    int port = 0;
    if (args.has("--port")) {
        const std::optional<int> n = wholeNumber(args.value("--port"), 1, 254);
        if (!n)
            return usageError(usage, "--port takes a COM number from 1 to 254");
        port = *n;
    }
    // The one session serves the whole run: the card check, the look at its records and the write
    // all use its Vlp.
    auto session = std::make_unique<ProgrammerSession>();
    std::string error;
    if (!OpenSession(*session, prompts, error, port))
        return sessionError(usage, *session, error);
    // Built once the session is open, since the image goes into its data folder and depends on the
    // other slot, yet before any question about erasing, so a failed build ends the command with
    // the card untouched.
    const std::optional<std::filesystem::path> image =
        build(session->dataFolder / kCardFileName, session->cardSlots.otherSlotCard != 0);
    if (!image)
        return kExitFailed;
    // A card with records is asked about once, by the question that names them.
    if (!ConfirmEraseRecords(RecordsOnCard(*session, prompts), session->cardSlots.otherSlotCard != 0,
                             "write the update card", prompts, [&prompts] {
                                 // Nothing but Yes counts as consent; on the terminal an empty
                                 // line or the end of input is a No.
                                 return prompts.message("The card in the KP7 will be overwritten with this update. Are "
                                                        "you sure you want to continue",
                                                        productTitle, Icon::Question, Buttons::YesNo) == Answer::Yes;
                             }))
        return kExitFailed;
    // Made after the questions are settled. Its destructor ends an open bar line whether or not
    // the write succeeds.
    TerminalProgress progress;
    return WriteFormattedCard(*image, nullptr, session->vlp, session->port, prompts, progress) ? kExitOk : kExitFailed;
}

} // namespace cw::cli
