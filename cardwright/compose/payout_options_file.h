// The saved payout options file (.cop): entries 0..7 of the payout device table, kept in the data folder
// under a name made from the dataset's description, so that the next card for the same dataset can start
// from the same settings. Each record is packed without padding, numbers little-endian:
//   address (1 byte), encrypted (2 bytes: 0x0000 or 0xFFFF), then key, checksum, security and desKey,
//   each a 16-bit length followed by that many characters.
#pragma once

#include "compose/payout_devices.h"
#include "compose/update_set.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace cw {

inline constexpr int kSavedPayoutEntries = 8;

// The first 5 characters of the description, each one that is not a letter, a digit, a blank, "-" or "_"
// replaced by "_", followed by ".cop": the name never leaves the data folder. Two descriptions that
// share their first 5 characters share one file.
std::string SavedOptionsFileName(const std::string& description);
std::filesystem::path SavedOptionsPath(const std::filesystem::path& dataFolder, const std::string& description);

Bytes EncodePayoutOptions(const PayoutDeviceTable& table);

// Entries 0..7 start again from zero and empty texts and take what the bytes hold; a file that ends early
// leaves the remaining fields so, and a text whose characters are cut off stays empty. Bytes after the
// eighth record are ignored.
void DecodePayoutOptions(std::span<const std::uint8_t> bytes, PayoutDeviceTable& table);

// Replaces the file (temporary file, then rename); false with the reason in error.
bool SavePayoutOptions(const PayoutDeviceTable& table, const std::filesystem::path& file, std::string& error);

// "&Load saved options": reads the file into entries 0..7. A missing or unreadable file changes nothing
// and gives false with the message for the user in error.
bool LoadSavedOptions(PayoutDeviceTable& table, const std::filesystem::path& file, std::string& error);

} // namespace cw
