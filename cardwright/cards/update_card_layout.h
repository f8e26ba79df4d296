// The layout of update, bezel and option update cards and of the SD update file, as pure functions of
// their parts: the header block's offsets and common fields, which update-code files a card carries, and
// how header block, update-code files and image are put together into a card image (image header
// included) or an SD update file. compose/update_card.h fills the header blocks from the update pages.
#pragma once

#include "cards/card_formats.h"
#include "cards/card_image.h"

#include <cstdint>
#include <optional>
#include <string>

namespace cw {

inline constexpr const char* kBezelCardCode = "ucd_bz_1298.e23";
inline constexpr std::uint8_t kTwoCodeFilesFormat = 6; // dataset byte 0 from which two files are carried
inline constexpr std::uint8_t kSectionMark = 8;       // after each section's offset and length

// Offsets of the card header block that update cards add to the common ones.
namespace update {
inline constexpr std::size_t kDatasetAt = 54, kDatasetLengthAt = 58;
inline constexpr std::size_t kImageAt = 63, kImageLengthAt = 67;
inline constexpr std::size_t kInterfaceBlockAt = 72, kInterfaceBlockLengthAt = 76;
inline constexpr std::size_t kSecondCodeAt = 81, kSecondCodeLengthAt = 85;
inline constexpr std::size_t kInterface = 91, kInhibits = 94, kPulses = 95;
inline constexpr std::size_t kVlpAddress = 114, kPayoutSecurity = 116;
inline constexpr std::size_t kDatasetName = 146, kImageName = 154;
inline constexpr std::size_t kCcTalkDes = 205, kKeepInterface = 206, kQpak = 207;
inline constexpr std::size_t kPayoutRecords = 512, kPayoutRecordSize = 16, kPayoutEnd = 639;
inline constexpr std::uint8_t kPayoutEndMark = 216;
} // namespace update

struct UpdateCodeNames {
    std::string first;
    std::string second; // empty: one file only
};


UpdateCodeNames DatasetCardCodes(bool stFile, std::uint8_t datasetFormat);
UpdateCodeNames SdFileCodes(bool smartUpdate, bool stFile, std::uint8_t datasetFormat);
const char* OptionCardCode(bool tk480st);


// The header block's common start: the magic of the validator type, the class byte of written cards, the
// card type and g, the padded length of the (first) update-code file.
Bytes WrittenHeaderBlock(bool tk480st, CardType type, std::uint32_t g);
void PutCardNumber(Bytes& block, const CardNumber& number);

// The images, image header included; nothing when the card area is too large for a 16-bit block count.
std::optional<Bytes> DatasetCardImage(const Bytes& headerBlock, const Bytes& first, const Bytes& second,
                                      const Bytes& image, bool otherSlotCard);
std::optional<Bytes> BezelCardImage(const Bytes& headerBlock, const Bytes& code, const Bytes& bezelData,
                                    bool otherSlotCard);
std::optional<Bytes> OptionCardImage(const Bytes& headerBlock, const Bytes& code, bool otherSlotCard);
// The SD update file: header block, update-code files, image; no image header, no padding.
Bytes SdUpdateFileBytes(const Bytes& headerBlock, const Bytes& first, const Bytes& second, const Bytes& image);

} // namespace cw
