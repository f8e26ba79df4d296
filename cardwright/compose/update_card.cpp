/*
 * Builds the update card images and the SD update file: a header block saying where the parts lie,
 * then update code and, for dataset and bezel updates, the loaded file. Field writers put the page
 * choices into the header and throw Failure for a value that does not fit, which
 * DatasetHeaderBlock turns into a failed result. Code files are read before the header is filled,
 * because their lengths determine its offsets. A dataset build also changes the caller's state: it
 * refreshes the checksums in the model and update set and remembers the interface chosen.
 */
#include "compose/update_card.h"

#include "compose/dataset_edit.h"
#include "compose/payout_options_file.h"
#include "base/bytes.h"
#include "base/file_bytes.h"
#include "cards/card_image.h"
#include "base/titles.h"

#include <algorithm>
#include <limits>
#include <span>

namespace cw {
namespace {

// Carries the user's text out of the field writers, which are several calls deep and return no
// status. DatasetHeaderBlock catches it; another caller of these writers would have to do the
// same.
struct Failure {
    std::string reason;
};

void put32(Bytes& block, std::size_t at, std::uint32_t value)
{
    writeLittleEndian(block, at, value, 4);
}

// Text into a fixed-width field: cut at the width, the rest of the field left as it is.
void putField(Bytes& block, std::size_t at, const std::string& text, std::size_t width)
{
    // The width passed is the shorter of the two lengths, so "VLP" in a field of 8 touches three
    // bytes. A text that fills the field has no terminator after it.
    writeText(block, at, text, std::min(text.size(), width), 0);
}

// Compares with the range directly, so the locale has no say and a negative char is simply not a
// digit.
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Gives 0 to 15 for either letter case, or -1, which has to be tested before the value is used in
// arithmetic.
int hexValue(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A box whose number goes into one byte of the card.
std::uint8_t byteOf(const std::string& what, const std::string& text)
{
    // The range is checked on the wide number before the cast, which would otherwise turn 256 into
    // 0. Text that is not a number ends in the same refusal.
    const std::optional<long long> n = ParseNumber(text);
    if (!n || *n < 0 || *n > 255)
        throw Failure{"The " + what + " \"" + text + "\" is not a number from 0 to 255."};
    return static_cast<std::uint8_t>(*n);
}

// A ccTalk key: six decimal digits, each stored as its value.
void putKeyDigits(Bytes& block, std::size_t at, const std::string& what, const std::string& key)
{
    // The whole key is checked before the first byte is stored. "120450" becomes the byte values
    // 1, 2, 0, 4, 5, 0, not their character codes.
    if (key.size() != 6 || !std::all_of(key.begin(), key.end(), isDigit))
        throw Failure{"The " + what + " \"" + key + "\" is not six decimal digits."};
    for (std::size_t i = 0; i < 6; ++i)
        block[at + i] = static_cast<std::uint8_t>(key[i] - '0');
}

std::uint8_t securityCode(const std::string& security)
{
    // The nonzero codes are separate bits, and none is 4 or 64, which putPayoutRecord adds for
    // encryption and the 16 bit checksum. A new code has to stay clear of those two, or the sum
    // would mix them up.
    static const std::pair<const char*, std::uint8_t> codes[] = {
        {"None", 0},      {"Level 1", 1},   {"CMF 1-1", 2},  {"DES", 8},
        {"CMF 1-2", 16},  {"CMF 1-3", 32},  {"CMF 2-1", 128},
    };
    for (const auto& [name, code] : codes)
        if (security == name)
            return code;
    throw Failure{"The payout security \"" + security + "\" is not one the card can carry."};
}

// One payout device record: address, flags, six key digits (a missing one is 0), eight DES key bytes
// (a missing hexadecimal digit is 0).
void putPayoutRecord(Bytes& block, std::size_t at, int channel, const PayoutDevice& device)
{
    const std::string what = "payout key of channel " + std::to_string(channel);
    block[at] = device.address;
    // The three parts share no bit, so adding them works like combining flags: 16 bit, encrypted
    // and "CMF 1-2" give 64 + 4 + 16 = 84. A checksum text other than "16 bit" adds nothing.
    block[at + 1] = static_cast<std::uint8_t>((device.checksum == "16 bit" ? 64 : 0) + (device.encrypted ? 4 : 0) +
                                              securityCode(device.security));
    // Characters past the sixth are not looked at. A shorter key stores just the digits it has,
    // and the remaining bytes keep what the header block held.
    for (std::size_t i = 0; i < 6 && i < device.key.size(); ++i) {
        if (!isDigit(device.key[i]))
            throw Failure{"The " + what + " \"" + device.key + "\" holds a character that is not a digit."};
        block[at + 2 + i] = static_cast<std::uint8_t>(device.key[i] - '0');
    }
    // Two digits make one byte, the first being the high half. "1F" gives 1 * 16 + 15 = 31 and
    // then seven zero bytes, while a lone "A" gives 160 because the missing digit counts as the
    // low half. Digits past the sixteenth are not read.
    for (std::size_t i = 0; i < 8; ++i) {
        int value = 0;
        for (std::size_t j = 2 * i; j < 2 * i + 2; ++j) {
            const int digit = j < device.desKey.size() ? hexValue(device.desKey[j]) : 0;
            if (digit < 0)
                throw Failure{"The DES key of channel " + std::to_string(channel) + " \"" + device.desKey +
                              "\" is not hexadecimal."};
            value = value * 16 + digit;
        }
        block[at + 8 + i] = static_cast<std::uint8_t>(value);
    }
}

// Finds an option by its exact caption, so renaming a box on the page without changing the text
// here makes the option read as off. The first box with the caption decides; one that is absent or
// has no checked state counts as unchecked.
bool optionChecked(const InterfacePage& page, std::string_view caption)
{
    for (const Control& box : page.controls.op)
        if (box.text() == caption)
            return box.checked.value_or(false);
    return false;
}

std::uint8_t flag(bool on)
{
    return on ? 1 : 0;
}

bool isOneOf(const std::string& code, std::initializer_list<const char*> codes)
{
    return std::any_of(codes.begin(), codes.end(), [&code](const char* c) { return code == c; });
}

// An item that is not in the list gives 0, the same answer as the first item, so the result cannot
// tell the two apart.
int indexOf(const std::vector<std::string>& items, const std::string& item)
{
    const auto it = std::find(items.begin(), items.end(), item);
    return it == items.end() ? 0 : static_cast<int>(it - items.begin());
}

// Bytes 91 to 116, 205 and 207: the interface the card sets and its options.
void putInterfaceFields(Bytes& block, const UpdateChoices& choices, const std::string& code)
{
    using namespace update;
    const InterfacePage& page = choices.interfacePage;
    const InterfaceControls& c = page.controls;
    putField(block, kInterface, code, 3);
    // Box k sets bit k: with boxes 0 and 2 checked the byte is 1 + 4 = 5.
    std::uint8_t inhibits = 0;
    for (int k = 0; k < kInhibitBoxes; ++k)
        if (c.chkInhibit[k].checked.value_or(false))
            inhibits = static_cast<std::uint8_t>(inhibits | (1u << k));
    block[kInhibits] = inhibits;

    // From here on, options are written just for the interfaces they belong to. For the others,
    // the bytes keep what the header block already held.
    if (isOneOf(code, {"PL1", "SP4"})) {
        // The label's caption names the box in a refusal, so the user can find the wrong entry; a
        // box without a caption is called "number box".
        for (int i = 0; i < kPulseBoxes; ++i)
            block[kPulses + i] = byteOf(c.lblPulse[i].text().empty() ? "number box" : c.lblPulse[i].text() + " box",
                                        c.txtPulse[i].text());
        block[101] = flag(optionChecked(page, "Credit Hold"));
    }
    if (code == "SIO") {
        block[98] = flag(optionChecked(page, "High Speed (9600 baud)"));
        block[99] = flag(optionChecked(page, "Start Disabled"));
    }

    // The value for interfaces without a ccTalk address of their own. It has to be stored before
    // the branches below, which overwrite it for CCT, CC2 and CC1.
    block[112] = 40;
    if (isOneOf(code, {"CCT", "CC2"})) {
        block[102] = flag(optionChecked(page, "ccTalk no encryption"));
        block[103] = flag(optionChecked(page, "ccTalk 8 bit checksum"));
        block[105] = flag(optionChecked(page, "No Escrow Timeout"));
        putKeyDigits(block, 106, "ccTalk key", c.txtCCTKey.text());
        block[112] = byteOf("ccTalk address", c.txtCCTAddress.text());
        block[113] = flag(optionChecked(page, "Reset ccTalk Key"));
        // CCT and CC2 have separate security choosers on the page, so the DES flag must come from
        // the one that goes with the code being written.
        const std::string& security = code == "CCT" ? c.cmbCCTSecurity.text() : c.cmbPayoutSecurity.text();
        block[kCcTalkDes] = flag(security == "DES");
    } else if (code == "CC1") {
        // For CC1 the validator's settings come from the payout device table, not from the page's
        // ccTalk boxes. Byte 102 means "no encryption", hence the negation: an encrypted validator
        // stores 0.
        const PayoutDevice& validator = choices.payoutDevices[kValidatorEntry];
        block[102] = flag(!validator.encrypted);
        block[103] = flag(validator.checksum == "8 bit");
        putKeyDigits(block, 106, "validator's ccTalk key", validator.key);
        block[112] = validator.address;
        block[113] = 1;
    }
    if (code == "PAR")
        block[104] = flag(optionChecked(page, "Binary"));
    if (isOneOf(code, {"PAR", "SIO"}))
        block[105] = flag(optionChecked(page, "No Escrow Timeout"));

    // A smart update skips the address, so its text is not parsed there and cannot fail the build.
    if (code == "VLP" && !choices.smartUpdate)
        block[kVlpAddress] = byteOf("VLP address", c.cmbVLPAddress.text());
    // The card carries the position in the chooser's list, so reordering PayoutSecurityItems would
    // change what is written.
    if (code == "CC2")
        block[kPayoutSecurity] = static_cast<std::uint8_t>(indexOf(PayoutSecurityItems(), c.cmbPayoutSecurity.text()));
    // Written for every interface, so a QPAK box left checked has no effect once the code is not
    // VLP.
    block[kQpak] = flag(code == "VLP" && c.chkQPAK.checked.value_or(false));
}

// "CC1": one record per channel 1..8 that the payout list shows, packed from byte 512, then the end mark.
void putPayoutRecords(Bytes& block, const UpdateChoices& choices)
{
    // Moves on only after a record is written, so channels without a row leave no gap: if just 2
    // and 5 are shown, channel 5 takes the second record. A record's position therefore does not
    // give its channel.
    std::size_t at = update::kPayoutRecords;
    for (int k = 1; k <= 8; ++k) {
        if (!HasPayoutRow(choices.dataset, k))
            continue;
        putPayoutRecord(block, at, k, choices.payoutDevices[k]);
        at += update::kPayoutRecordSize;
    }
    // The mark has a fixed place that does not depend on how many records were written, and it is
    // set even when there are none.
    block[update::kPayoutEnd] = update::kPayoutEndMark;
}

void append(Bytes& to, const Bytes& from)
{
    to.insert(to.end(), from.begin(), from.end());
}

BuildResult failed(std::string reason)
{
    return {false, std::move(reason)};
}

} // namespace

std::uint8_t DatasetFormat(const UpdateSet& set)
{
    return set.datasetBytes.empty() ? 0 : set.datasetBytes[0];
}

std::string ChooseCardInterface(const InterfacePage& page, std::string& kept)
{
    for (const InterfaceRow& row : page.rows) {
        if (row.checked) {
            kept = row.code;
            return kept;
        }
    }
    // The fallback is stored in kept as well, so later builds with no checked row give the same
    // answer.
    if (kept.empty())
        kept = "VLP";
    return kept;
}

void RefreshDatasetChecksums(DatasetModel& model, UpdateSet& set, const CrcTable& table)
{
    auto crcOver = [&table](std::span<const std::uint8_t> bytes) {
        CrcRegister reg;
        for (const std::uint8_t b : bytes)
            CrcStep(table, reg, b);
        return reg;
    };
    Bytes& h = model.headerSection;
    if (h.size() >= 5) {
        // Summing starts behind the two checksum bytes, so storing the result does not alter what
        // was summed. With exactly 5 bytes the sum runs over nothing.
        const CrcRegister reg = crcOver(std::span<const std::uint8_t>(h).subspan(5));
        h[3] = reg.low();
        h[4] = reg.high();
    }
    Bytes& faces = model.faceTable;
    // A stride below 2 could not hold the checksum itself and would make the length computed below
    // wrap around, so such a table is left alone.
    for (std::size_t k = 0; k < model.faces.size() && model.faceStride >= 2; ++k) {
        // With a stride of 10, record 1 starts at 5 + 10 = 15; its sum covers bytes 17 to 24 and
        // is stored in 15 and 16.
        const std::size_t at = 5 + k * model.faceStride;
        if (at + 2 > faces.size())
            break;
        // A record the table cuts short is summed over the bytes it has.
        const std::size_t end = std::min(at + model.faceStride, faces.size());
        const CrcRegister reg = crcOver(std::span<const std::uint8_t>(faces).subspan(at + 2, end - at - 2));
        faces[at] = reg.low();
        faces[at + 1] = reg.high();
    }
    // Joined only now so that the copy holds the new checksums. The order of the four sections is
    // their order in the dataset.
    Bytes joined = model.headerSection;
    append(joined, model.nameSection);
    append(joined, model.faceTable);
    append(joined, model.tailSection);
    set.datasetBytes = std::move(joined);
}

bool KeepDatasetScratchCopy(const std::filesystem::path& dataFolder, const Bytes& datasetBytes, std::string& error)
{
    if (dataFolder.empty())
        return true;
    const std::filesystem::path scratch = dataFolder / kDatasetScratchName;
    std::string why;
    if (replaceFileBytes(scratch, datasetBytes, why))
        return true;
    error = "The dataset could not be copied to " + scratch.string() + ": " + why;
    return false;
}

Bytes ImageWithEditedDataset(const UpdateSet& set)
{
    Bytes image = set.imageBytes;
    const std::size_t at = set.datasetOffset;
    // The offset is checked first, so the subtraction after it cannot wrap. A dataset that is
    // empty or would run past the end is not copied, and the loaded bytes are returned as they
    // were.
    if (!set.datasetBytes.empty() && at <= image.size() && set.datasetBytes.size() <= image.size() - at)
        std::copy(set.datasetBytes.begin(), set.datasetBytes.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
    return image;
}

BuildResult DatasetHeaderBlock(const UpdateChoices& choices, const std::string& cardInterface,
                               const CardNumber& cardNumber, std::uint32_t g, std::uint32_t I, Bytes& block)
{
    using namespace update;
    const UpdateSet& s = choices.set;
    const std::uint32_t f = s.imageLength, b = s.interfaceBlockLength, d = s.datasetLength;
    const std::uint32_t a = s.extraSectionA, e = s.extraSectionB;
    // Replaces the whole block, so it has to come before the other writes.
    block = WrittenHeaderBlock(choices.stFile, CardType::Update, g);
    PutCardNumber(block, cardNumber);
    // The parts follow the header as first code, second code, image, interface block, dataset.
    // With g = 100, I = 50, f = 1000 and b = 20, the image starts 150 bytes behind the header, the
    // interface block 1150 and the dataset 1170.
    put32(block, kDatasetAt, g + I + f + b + kWrittenHeaderSize);
    put32(block, kDatasetLengthAt, d);
    put32(block, kImageAt, g + I + kWrittenHeaderSize);
    put32(block, kImageLengthAt, f);
    block[71] = kSectionMark;
    put32(block, kInterfaceBlockAt, g + I + f + kWrittenHeaderSize);
    put32(block, kInterfaceBlockLengthAt, b);
    block[80] = kSectionMark;
    if (DatasetFormat(s) >= kTwoCodeFilesFormat && !choices.smartUpdate) {
        put32(block, kSecondCodeAt, g + kWrittenHeaderSize);
        put32(block, kSecondCodeLengthAt, I);
    }
    try {
        putInterfaceFields(block, choices, cardInterface);
    } catch (const Failure& failure) {
        // The block is partly filled at this point, so the caller must not use it after a failed
        // result.
        return failed(failure.reason);
    }
    putField(block, kDatasetName, s.datasetName, 8);
    putField(block, kImageName, s.imageName, 16);
    PutBezelBytes(choices.bezel, block, false);
    // The extra sections come after the dataset, A before B. Continuing the numbers above with d =
    // 300 and a = 40, A starts 1470 bytes behind the header and B 1510. The offset of B holds
    // without A too, since a is then 0.
    if (a > 0) {
        block[179] = 1;
        put32(block, 180, g + I + f + b + d + kWrittenHeaderSize);
        put32(block, 184, a);
    }
    if (e > 0) {
        block[188] = 1;
        put32(block, 189, g + I + f + b + d + a + kWrittenHeaderSize);
        put32(block, 193, e);
    }
    // The other interfaces leave the payout area alone, so incomplete payout entries cannot make
    // their builds fail.
    if (cardInterface == "CC1") {
        try {
            putPayoutRecords(block, choices);
        } catch (const Failure& failure) {
            return failed(failure.reason);
        }
    }
    block[kKeepInterface] = flag(choices.interfacePage.keepInterface);
    return {true, {}};
}

Bytes BezelHeaderBlock(bool stFile, const BezelSettings& bezel, bool keepInterface, std::uint32_t g, std::uint32_t f)
{
    Bytes block = WrittenHeaderBlock(stFile, CardType::Update, g);
    // There is one code file here, so the image starts right behind it, g bytes after the header.
    put32(block, update::kImageAt, g + kWrittenHeaderSize);
    put32(block, update::kImageLengthAt, f);
    block[71] = kSectionMark;
    PutBezelBytes(bezel, block, true);
    block[update::kKeepInterface] = flag(keepInterface);
    return block;
}

// Writes no section offsets or lengths of its own: this card is built from the header and one code
// file, with no loaded file behind them.
Bytes OptionHeaderBlock(bool tk480st, const CardNumber& cardNumber, const BezelSettings& bezel, std::uint32_t g)
{
    Bytes block = WrittenHeaderBlock(tk480st, CardType::OptionUpdate, g);
    PutCardNumber(block, cardNumber);
    PutBezelBytes(bezel, block, false);
    return block;
}

namespace {

constexpr const char* kErrorCreatingCardNumber = "Error creating card number";

// Tells the page's failure message, with the reason under it.
UpdateBuild cannotSave(const std::filesystem::path& image, const std::string& reason, Prompts& prompts,
                       bool missingCode = false)
{
    // Shows the message and also makes the failed result, so a caller can end with one return and
    // must not tell the user again.
    std::string text = kCannotSaveConfiguration + image.string();
    if (!reason.empty())
        text += "\n\n" + reason;
    prompts.message(text, productTitle, Icon::Warning);
    UpdateBuild build;
    build.result = {false, reason, true};
    build.missingUpdateCode = missingCode;
    return build;
}

std::optional<CardNumber> cardNumberOf(const UpdateBuildContext& ctx, Prompts& prompts)
{
    // Tells the user about a refusal itself; callers just fill in their result.
    std::optional<CardNumber> number = MakeCardNumber(ctx.pin, ctx.createCardNumber);
    if (!number)
        prompts.message(kErrorCreatingCardNumber, productTitle, Icon::Warning);
    return number;
}

struct CodeFiles {
    Bytes first, second;
};

// Stops at the first file that cannot be read, with the reason in error. An empty second name is
// no failure: second stays empty and its length goes into the header as 0.
std::optional<CodeFiles> readCodes(const UpdateCodeNames& names, const FolderList& folders, std::string& error)
{
    CodeFiles files;
    std::optional<Bytes> first = ReadUpdateCode(names.first, folders, error);
    if (!first)
        return std::nullopt;
    files.first = std::move(*first);
    if (!names.second.empty()) {
        std::optional<Bytes> second = ReadUpdateCode(names.second, folders, error);
        if (!second)
            return std::nullopt;
        files.second = std::move(*second);
    }
    return files;
}

bool fitsField(const CodeFiles& files, const UpdateSet& set)
{
    // Starting from a 64-bit value keeps the sum from wrapping before it is compared. The limit is
    // 2147483647, so the offsets in the header also fit their 32-bit fields.
    const std::uint64_t total = std::uint64_t{files.first.size()} + files.second.size() + set.imageLength +
                                set.interfaceBlockLength + set.datasetLength + set.extraSectionA +
                                set.extraSectionB + kWrittenHeaderSize;
    return total <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
}

// Makes the dataset card or the SD update file. The steps depend on each other: checksums before
// the image is put together, code files before the header, and the output file last.
UpdateBuild buildDatasetOrSd(UpdateBuildContext& ctx, Prompts& prompts)
{
    const bool sd = ctx.updateMode == SdUpdateFile;
    // Obtained first, so that a refusal leaves the dataset, its checksums and the files untouched.
    const std::optional<CardNumber> cardNumber = cardNumberOf(ctx, prompts);
    if (!cardNumber) {
        UpdateBuild build;
        build.result = {false, kErrorCreatingCardNumber, true};
        build.cardNumberRefused = true;
        return build;
    }
    const bool smart = sd && ctx.smartUpdate;
    // A smart update carries the smart update code alone: no image, dataset or interface block.
    const UpdateSet empty;
    // A reference, not a copy, so the dataset bytes refreshed below are seen through it as well.
    const UpdateSet& set = smart ? empty : ctx.set;
    if (!smart && !ctx.set.datasetBytes.empty()) {
        if (!ctx.crc)
            return cannotSave(ctx.imageFile, "The CRC table (tables.crc) is not loaded.", prompts);
        // Must come before ImageWithEditedDataset, which copies these bytes into the image.
        // Without the CRC table the build stops above instead of carrying old checksums.
        RefreshDatasetChecksums(ctx.dataset, ctx.set, *ctx.crc);
        std::string error;
        // A failed scratch copy is just a warning and the build goes on, since the card is made
        // from the bytes in memory.
        if (!KeepDatasetScratchCopy(ctx.dataFolder, ctx.set.datasetBytes, error))
            prompts.message(error, productTitle, Icon::Warning);
    }
    // The smart path shows none of the interface or bezel pages: its file carries their start values, not
    // what an earlier standard update left on them (the pages keep that for the next standard one).
    const InterfacePage startPage;
    const BezelSettings startBezel;
    std::string startInterface;
    const InterfacePage& page = smart ? startPage : ctx.interfacePage;
    const BezelSettings& bezel = smart ? startBezel : ctx.bezel;
    // The smart path hands in a temporary, so the interface remembered from the last standard
    // build is not overwritten.
    const std::string cardInterface = ChooseCardInterface(page, smart ? startInterface : ctx.cardInterface);

    std::filesystem::path folder = ctx.sdFolder;
    // An empty answer counts as a cancel, like no answer. Nothing is shown to the user then.
    if (sd && folder.empty()) {
        const std::optional<std::string> chosen = prompts.chooseFolder(kSaveUpdateFilePrompt, ctx.dataFolder.string());
        if (!chosen || chosen->empty()) {
            UpdateBuild build;
            build.cancelled = true;
            return build;
        }
        folder = *chosen;
    }
    const std::filesystem::path target = sd ? folder / (ctx.stFile ? kUpdateFileNameSt : kUpdateFileName) : ctx.imageFile;

    const std::uint8_t format = DatasetFormat(set);
    const UpdateCodeNames names = sd ? SdFileCodes(smart, ctx.stFile, format) : DatasetCardCodes(ctx.stFile, format);
    std::string error;
    const std::optional<CodeFiles> codes = readCodes(names, ctx.codeFolders, error);
    if (!codes)
        return cannotSave(ctx.imageFile, error, prompts, true);
    // Has to pass before the lengths are cast to 32 bits and added up into offsets.
    if (!fitsField(*codes, set))
        return cannotSave(ctx.imageFile, "The update is too large for a card.", prompts);

    // Holds references, so the start page and start bezel above must live as long as this object
    // does.
    const UpdateChoices choices{set, ctx.dataset, page, ctx.payoutDevices, bezel, smart, ctx.stFile};
    Bytes block;
    const BuildResult header = DatasetHeaderBlock(choices, cardInterface, *cardNumber,
                                                  static_cast<std::uint32_t>(codes->first.size()),
                                                  static_cast<std::uint32_t>(codes->second.size()), block);
    if (!header)
        return cannotSave(ctx.imageFile, header.reason, prompts);
    // Saved once the header has accepted the payout entries and before the card is written. If
    // saving fails the build ends here, so no CC1 card is made without its options file.
    if (cardInterface == "CC1") {
        std::string why;
        const std::filesystem::path options = SavedOptionsPath(ctx.dataFolder, ctx.dataset.description);
        if (!SavePayoutOptions(ctx.payoutDevices, options, why))
            return cannotSave(ctx.imageFile, "The payout options could not be saved to " + options.string() + ": " + why,
                              prompts);
    }

    const Bytes image = smart ? Bytes() : ImageWithEditedDataset(ctx.set);
    Bytes out;
    if (sd) {
        out = SdUpdateFileBytes(block, codes->first, codes->second, image);
    } else {
        // Gives no value when the parts do not fit on a card, a limit separate from the 32-bit one
        // checked earlier.
        std::optional<Bytes> card = DatasetCardImage(block, codes->first, codes->second, image, ctx.otherSlotCard);
        if (!card)
            return cannotSave(ctx.imageFile, "The update is too large for a card.", prompts);
        out = std::move(*card);
    }
    if (!replaceFileBytes(target, out, error))
        return cannotSave(ctx.imageFile, target.string() + ": " + error, prompts);
    UpdateBuild build;
    build.result = {true, {}};
    build.written = target;
    return build;
}

// Needs no card number, CRC table or folder choice. The image goes onto the card as it was loaded,
// without the edited dataset being written over it.
UpdateBuild buildBezel(UpdateBuildContext& ctx, Prompts& prompts)
{
    std::string error;
    const std::optional<Bytes> code = ReadUpdateCode(kBezelCardCode, ctx.codeFolders, error);
    if (!code)
        return cannotSave(ctx.imageFile, error, prompts, true);
    const Bytes block = BezelHeaderBlock(ctx.stFile, ctx.bezel, ctx.interfacePage.keepInterface,
                                         static_cast<std::uint32_t>(code->size()), ctx.set.imageLength);
    const std::optional<Bytes> image = BezelCardImage(block, *code, ctx.set.imageBytes, ctx.otherSlotCard);
    if (!image)
        return cannotSave(ctx.imageFile, "The bezel data is too large for a card.", prompts);
    if (!replaceFileBytes(ctx.imageFile, *image, error))
        return cannotSave(ctx.imageFile, error, prompts);
    UpdateBuild build;
    build.result = {true, {}};
    build.written = ctx.imageFile;
    return build;
}

} // namespace

UpdateBuild BuildUpdateImage(UpdateBuildContext& ctx, Prompts& prompts)
{
    // Any other mode takes the dataset path, where SdUpdateFile is told apart from the card.
    if (ctx.updateMode == BezelUpdateCard)
        return buildBezel(ctx, prompts);
    ctx.set.validatorType = "TK480";
    return buildDatasetOrSd(ctx, prompts);
}

UpdateBuild BuildOptionImage(UpdateBuildContext& ctx, bool tk480st, std::string& validatorType, Prompts& prompts)
{
    // Set before anything can fail, so the caller's type changes even when no card is made.
    validatorType = tk480st ? "TK480ST" : "TK480";
    const std::optional<CardNumber> cardNumber = cardNumberOf(ctx, prompts);
    UpdateBuild build;
    if (!cardNumber) {
        build.result = {false, kErrorCreatingCardNumber, true};
        build.cardNumberRefused = true;
        return build;
    }
    std::string error;
    const std::optional<Bytes> code = ReadUpdateCode(OptionCardCode(tk480st), ctx.codeFolders, error);
    // Stays empty if the code cannot be read or does not fit on a card. The steps below share this
    // one sign of failure, with the reason in error.
    std::optional<Bytes> image;
    if (code)
        image = OptionCardImage(OptionHeaderBlock(tk480st, *cardNumber, ctx.bezel, static_cast<std::uint32_t>(code->size())),
                                *code, ctx.otherSlotCard);
    else
        build.missingUpdateCode = true;
    if (code && !image)
        error = OptionCardCode(tk480st) + std::string(" is too large for a card.");
    // Dropping the image after a failed write sends that case through the same message as the
    // others.
    if (image && !replaceFileBytes(ctx.imageFile, *image, error))
        image.reset();
    if (!image) {
        // The option page has no failure message of its own; the reason still reaches the user.
        prompts.message("The option update card could not be made.\n\n" + error, productTitle, Icon::Warning);
        build.result = {false, error, true};
        return build;
    }
    build.result = {true, {}};
    build.written = ctx.imageFile;
    return build;
}

} // namespace cw
