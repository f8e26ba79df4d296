// The plain card formats the program builds itself: log cards (audit log, packet log, hostless
// refill), the initialisation card and the statistics collection card. Each builder writes the
// card image file into the data folder; the image bytes themselves come from pure functions so
// they can be checked without a file system.
#pragma once

#include "cards/card_image.h"
#include "base/prompts.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace cw {

// A builder's result. A failed build names its reason so the caller can say why no card is written.
struct BuildResult {
    bool ok = false;
    std::string reason;
    bool told = false; // the builder has told the user already
    explicit operator bool() const { return ok; }
};

// Where and for which slot an image is built.
struct ImageTarget {
    std::filesystem::path dataFolder;
    bool otherSlotCard = false;
    int32_t creationTime = 0;
};

using CardNumber = std::array<uint8_t, header::kCardNumberSize>;
// Encrypts a 16-byte block in place into a card number; 1 means done (cardseal's CreateCardNumber).
using CardNumberFn = std::function<int32_t(uint8_t* block16)>;

// The PIN box's text at start: CARDWRIGHT_PIN when set, else "80417".
inline constexpr const char* kDefaultPinVariable = "CARDWRIGHT_PIN";
std::string DefaultPin();

struct PinCheck {
    bool enabled = false; // "Pin Check" ticked
    std::string pin;      // the PIN text; only its first five characters are used
};

// The card number of "Pin Check": the PIN's first five character codes in a zeroed 16-byte block,
// encrypted by createCardNumber; 16 zero bytes without the PIN; nothing when the encryption failed.
std::optional<CardNumber> MakeCardNumber(const PinCheck& pin, const CardNumberFn& createCardNumber);

CardClass LogCardClass(bool formatLogData, bool formatPacketLog);

Bytes LogImage(CardClass cardClass, bool otherSlotCard, int32_t creationTime);
// Nothing when the payload is too long for a 16-bit block count.
std::optional<Bytes> InitialisationImage(const Bytes& payload, bool otherSlotCard);
Bytes StatsImage(const Bytes& payloadFile, const CardNumber& cardNumber, bool otherSlotCard, int32_t creationTime);

BuildResult BuildLogImage(const ImageTarget& target, bool formatLogData, bool formatPacketLog);
BuildResult BuildInitialisationImage(const ImageTarget& target, const std::filesystem::path& payloadFile);
// Sets validatorType to "TK480", whose magic the statistics card carries. A refused card number
// is reported through prompts ("Error creating card number") and fails the build.
BuildResult BuildStatsImage(const ImageTarget& target, const std::filesystem::path& payloadFile,
                            std::string& validatorType, const PinCheck& pin, const CardNumberFn& createCardNumber,
                            Prompts& prompts);

} // namespace cw
