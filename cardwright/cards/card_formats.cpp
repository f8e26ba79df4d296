/*
 * Builds log, initialisation and statistics card images in memory and saves them in the data
 * folder. BuildInitialisationImage and BuildStatsImage read a payload file, hand its bytes to
 * InitialisationImage or StatsImage and pass the result to WriteImageFile; BuildLogImage needs no
 * payload. Log images have their own file name, while the other two kinds share one, so building
 * either replaces the image before it. Failures come back as a BuildResult with a reason.
 */
#include "cards/card_formats.h"

#include "base/file_bytes.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace cw {
namespace {

constexpr std::size_t kPayloadRounding = 4096;
constexpr std::size_t kMaxPinCharacters = 5;
// 8192 / 128 = 64 blocks; the 128-byte image header is not counted.
constexpr uint16_t kLogBlockCount = kLogCardAreaSize / kTransferBlockSize;
// (2 * 4096 + 16384) / 128 = 192 blocks, so StatsImage has to append exactly 24576 bytes after the
// image header.
constexpr uint16_t kStatsBlockCount = (2 * kWrittenHeaderSize + kStatsPayloadSize) / kTransferBlockSize;

BuildResult Done()
{
    return {true, {}};
}

BuildResult Failed(std::string reason)
{
    return {false, std::move(reason)};
}

std::optional<Bytes> ReadPayload(const std::filesystem::path& path, std::string& reason)
{
    Bytes bytes;
    std::string error;
    if (!readFileBytes(path, bytes, error, kCardFileKind)) {
        reason = "cannot read " + path.string() + ": " + error;
        return std::nullopt;
    }
    return bytes;
}

// The image file is replaced whole (temporary file, then rename): a build that fails or is cut short
// leaves the earlier image as it was, never a mixture of the two.
BuildResult WriteImageFile(const std::filesystem::path& path, const Bytes& image)
{
    std::string error;
    if (!replaceFileBytes(path, image, error))
        return Failed("cannot write " + path.string() + ": " + error);
    return Done();
}

void Append(Bytes& to, const Bytes& from)
{
    to.insert(to.end(), from.begin(), from.end());
}

} // namespace

std::string DefaultPin()
{
    // Only an unset variable gives the default; one set to empty text gives an empty PIN.
    const char* pin = std::getenv(kDefaultPinVariable);
    return pin ? std::string(pin) : std::string("80417");
}

std::optional<CardNumber> MakeCardNumber(const PinCheck& pin, const CardNumberFn& createCardNumber)
{
    CardNumber number{};
    if (!pin.enabled)
        return number;
    // A shorter PIN leaves zeros behind it and a longer one is cut: "1234567" puts the codes of 1
    // to 5 in bytes 0 to 4.
    const std::size_t count = std::min(pin.pin.size(), kMaxPinCharacters);
    std::copy_n(pin.pin.begin(), count, number.begin());
    // An empty function counts as a refusal, since calling one would throw std::bad_function_call.
    if (!createCardNumber || createCardNumber(number.data()) != 1)
        return std::nullopt;
    return number;
}

CardClass LogCardClass(bool formatLogData, bool formatPacketLog)
{
    if (!formatLogData)
        return CardClass::HostlessRefill;
    return formatPacketLog ? CardClass::PacketLog : CardClass::AuditLog;
}

Bytes LogImage(CardClass cardClass, bool otherSlotCard, int32_t creationTime)
{
    Bytes image = MakeImageHeader(kLogBlockCount, otherSlotCard);
    Bytes area = MakeLogHeaderBlock(kMagicLog, cardClass, creationTime, kHeaderBlockSize);
    // The rest of the area, from the end of the 1024-byte header block to byte 8191, is 0xFF
    // rather than zero.
    area.resize(kLogCardAreaSize, 0xFF);
    Append(image, area);
    return image;
}

std::optional<Bytes> InitialisationImage(const Bytes& payload, bool otherSlotCard)
{
    // Rounds up to whole 4096-byte units: 5000 bytes become 8192, which with the header block and
    // the closing zeros makes 16384 / 128 = 128 blocks.
    const std::size_t rounded = (payload.size() + kPayloadRounding - 1) / kPayloadRounding * kPayloadRounding;
    const std::size_t blocks = (rounded + 2 * kWrittenHeaderSize) / kTransferBlockSize;
    // Checked before the casts below, so the block count fits 16 bits and the rounded length fits
    // int32_t.
    if (blocks > std::numeric_limits<uint16_t>::max())
        return std::nullopt;
    Bytes image = MakeImageHeader(static_cast<uint16_t>(blocks), otherSlotCard);
    // The length field gets the rounded length, not the file's own size.
    Append(image, MakeWrittenHeaderBlock(kMagicTk480, CardType::Initialisation, static_cast<int32_t>(rounded)));
    Append(image, payload);
    // The zero tail closes the card area; its one extra byte lies beyond the last block and is never sent.
    image.resize(kImageHeaderSize + kWrittenHeaderSize + rounded + kWrittenHeaderSize + 1, 0);
    return image;
}

Bytes StatsImage(const Bytes& payloadFile, const CardNumber& cardNumber, bool otherSlotCard, int32_t creationTime)
{
    Bytes image = MakeImageHeader(kStatsBlockCount, otherSlotCard);
    Bytes head = MakeWrittenHeaderBlock(kMagicTk480, CardType::Statistics, static_cast<int32_t>(payloadFile.size()));
    // Fills bytes 32 to 47, where log header blocks keep their creation time instead.
    std::copy(cardNumber.begin(), cardNumber.end(), head.begin() + header::kCardNumber);
    Append(image, head);
    // Cut or zero-filled to 16384 bytes, because the block count is fixed whatever the file's
    // size.
    Bytes payload(payloadFile.begin(), payloadFile.begin() + std::min(payloadFile.size(), kStatsPayloadSize));
    payload.resize(kStatsPayloadSize, 0);
    Append(image, payload);
    Append(image, MakeLogHeaderBlock(kMagicTk480, CardClass::StatsRecordArea, creationTime, kWrittenHeaderSize));
    return image;
}

BuildResult BuildLogImage(const ImageTarget& target, bool formatLogData, bool formatPacketLog)
{
    const Bytes image = LogImage(LogCardClass(formatLogData, formatPacketLog), target.otherSlotCard,
                                 target.creationTime);
    return WriteImageFile(target.dataFolder / kCardAuditFileName, image);
}

BuildResult BuildInitialisationImage(const ImageTarget& target, const std::filesystem::path& payloadFile)
{
    std::string reason;
    const std::optional<Bytes> payload = ReadPayload(payloadFile, reason);
    if (!payload)
        return Failed(reason);
    const std::optional<Bytes> image = InitialisationImage(*payload, target.otherSlotCard);
    if (!image)
        return Failed(payloadFile.string() + " is too large for a card");
    return WriteImageFile(target.dataFolder / kCardFileName, *image);
}

BuildResult BuildStatsImage(const ImageTarget& target, const std::filesystem::path& payloadFile,
                            std::string& validatorType, const PinCheck& pin, const CardNumberFn& createCardNumber,
                            Prompts& prompts)
{
    // Set first, so the caller's value changes even when the build then fails.
    validatorType = "TK480";
    const std::optional<CardNumber> cardNumber = MakeCardNumber(pin, createCardNumber);
    if (!cardNumber) {
        prompts.message("Error creating card number", "Cardwright", Icon::Warning);
        return {false, "Error creating card number", true};
    }
    std::string reason;
    const std::optional<Bytes> payload = ReadPayload(payloadFile, reason);
    if (!payload)
        return Failed(reason);
    // StatsImage casts this size to int32_t for the header block, so a larger file has to be
    // refused here.
    if (payload->size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
        return Failed(payloadFile.string() + " is too large for a card");
    return WriteImageFile(target.dataFolder / kCardFileName,
                          StatsImage(*payload, *cardNumber, target.otherSlotCard, target.creationTime));
}

} // namespace cw
