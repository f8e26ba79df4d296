// Raw record files ("tmpRecords.rec", saved ".nrc" files and the statistics framing): a 1024-byte header
// block, the records in upload order, one block of zero bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace cw {

struct RawRecordFile {
    std::vector<std::uint8_t> header;  // the 1024-byte header block
    std::uint32_t announced = 0;       // the record count the header block gives
    std::vector<std::uint8_t> records; // the whole records present, at most announced of them

    std::size_t recordCount() const;               // records actually held
    bool complete() const;                         // every announced record is present
    std::span<const std::uint8_t> record(std::size_t i) const;
};

// The most records a card (and so a raw record file) holds.
inline constexpr std::uint32_t kMaxCardRecords = 8190;

// Splits file bytes into header and records; anything after the announced records is ignored. A file of
// fewer than 1024 bytes has no header, and a header whose capacity is above kMaxCardRecords or whose record
// count is above its capacity is damaged: the result is false with a reason in error. A short file is not an
// error here: the caller compares recordCount() with announced. Every reader of these files goes through
// here, so they all agree on which files they decode.
bool parseRawRecordFile(std::span<const std::uint8_t> bytes, RawRecordFile& file, std::string& error);
bool loadRawRecordFile(const std::filesystem::path& path, RawRecordFile& file, std::string& error);

// header (padded or cut to 1024 bytes), then records, then a block of zero bytes.
std::vector<std::uint8_t> rawRecordFileBytes(std::span<const std::uint8_t> header,
                                             std::span<const std::uint8_t> records);

} // namespace cw
