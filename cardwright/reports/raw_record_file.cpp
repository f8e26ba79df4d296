/*
 * Splits the bytes of a raw record file into header block and whole records, and builds such bytes
 * from the two parts. Loading hands the file's bytes to the parser, which checks the header's
 * counters before it takes records. The count of records held comes from the stored bytes, so it
 * can be lower than the announced one, and complete() compares the two.
 */
#include "reports/raw_record_file.h"

#include "reports/card_log_header.h"
#include "base/file_bytes.h"

#include <algorithm>

namespace cw {

std::size_t RawRecordFile::recordCount() const
{
    return records.size() / kRecordBlockSize;
}

bool RawRecordFile::complete() const
{
    return recordCount() == announced;
}

// i must be below recordCount(), since subspan does no range check. The result points into records
// and is valid as long as that vector is neither changed nor destroyed.
std::span<const std::uint8_t> RawRecordFile::record(std::size_t i) const
{
    return std::span<const std::uint8_t>(records).subspan(i * kRecordBlockSize, kRecordBlockSize);
}

bool parseRawRecordFile(std::span<const std::uint8_t> bytes, RawRecordFile& file, std::string& error)
{
    if (bytes.size() < kRecordBlockSize) {
        error = "file of " + std::to_string(bytes.size()) + " bytes is too short for its 1024-byte header block";
        return false;
    }
    // The header is replaced even when its counters are then refused; announced and records change
    // only on success.
    file.header.assign(bytes.begin(), bytes.begin() + kRecordBlockSize);
    const CardLogHeader counters = parseCardLogHeader(file.header);
    // The card's limits: a header beyond them would make records of the end block or of nothing.
    if (counters.capacity > kMaxCardRecords || counters.recordCount > counters.capacity) {
        error = "the header block is damaged: it announces " + std::to_string(counters.recordCount) +
                " records with a capacity of " + std::to_string(counters.capacity) + " (a card holds at most " +
                std::to_string(kMaxCardRecords) + ")";
        return false;
    }
    file.announced = counters.recordCount;
    // The count comes from the file, so only what the file really holds is kept.
    const std::size_t present = std::min<std::size_t>(file.announced, (bytes.size() - kRecordBlockSize) / kRecordBlockSize);
    // If 10 records are announced in a file of 5000 bytes, (5000 - 1024) / 1024 keeps 3 records
    // and the last 904 bytes are dropped.
    const auto first = bytes.begin() + kRecordBlockSize;
    file.records.assign(first, first + static_cast<std::ptrdiff_t>(present * kRecordBlockSize));
    return true;
}

bool loadRawRecordFile(const std::filesystem::path& path, RawRecordFile& file, std::string& error)
{
    std::vector<std::uint8_t> bytes;
    return readFileBytes(path, bytes, error, kRawRecordFileKind) && parseRawRecordFile(bytes, file, error);
}

std::vector<std::uint8_t> rawRecordFileBytes(std::span<const std::uint8_t> header,
                                             std::span<const std::uint8_t> records)
{
    std::vector<std::uint8_t> out;
    out.reserve(header.size() + records.size() + kRecordBlockSize);
    // The reader finds the records at 1024 whatever the caller handed in as the header block.
    const std::span<const std::uint8_t> block = header.first(std::min(header.size(), kRecordBlockSize));
    out.insert(out.end(), block.begin(), block.end());
    // Pads a header shorter than 1024 bytes with zeros; an empty one becomes a block of zeros.
    out.resize(kRecordBlockSize, 0);
    out.insert(out.end(), records.begin(), records.end());
    out.resize(out.size() + kRecordBlockSize, 0);
    return out;
}

} // namespace cw
