/*
 * Reads the counters and sensor names out of a card's header block. parseCardLogHeader takes the
 * four counters and derives recordCount from them through logRecordCount; uploadRecordCount
 * applies the same rule to an already parsed header with shortened indices.
 */
#include "reports/card_log_header.h"

#include "reports/block_reader.h"

namespace cw {

namespace {

constexpr std::size_t kSensorNamesAt = 40;
constexpr std::size_t kSensorNameLength = 20;
constexpr std::size_t kHeaderSensorNames = 36;

} // namespace

std::uint32_t logRecordCount(std::uint32_t capacity, std::uint32_t wrapped, std::uint32_t firstIndex,
                             std::uint32_t nextIndex)
{
    if (wrapped != 0)
        return capacity;
    // An index pair that runs backwards announces nothing readable rather than four billion records.
    return nextIndex > firstIndex ? nextIndex - firstIndex : 0;
}

// Masking can change the result: indices 0xFFFE and 0x10002 differ by 4, but their low halves,
// 0xFFFE and 2, run backwards and give 0.
std::uint32_t uploadRecordCount(const CardLogHeader& header)
{
    return logRecordCount(header.capacity, header.wrapped, header.firstIndex & 0xFFFF, header.nextIndex & 0xFFFF);
}

CardLogHeader parseCardLogHeader(std::span<const std::uint8_t> block)
{
    const BlockReader in(block, kRecordBlockSize);
    CardLogHeader h;
    h.capacity = in.littleEndian(16, 4);
    h.wrapped = in.littleEndian(20, 4);
    h.firstIndex = in.littleEndian(24, 4);
    h.nextIndex = in.littleEndian(28, 4);
    h.recordCount = logRecordCount(h.capacity, h.wrapped, h.firstIndex, h.nextIndex);
    h.isPacketLog = in.byte(15) == 0x81;
    return h;
}

void readSensorNames(std::span<const std::uint8_t> block, LogRecordSet& set)
{
    const BlockReader in(block, kRecordBlockSize);
    // Name 1 starts at byte 60, and name 35 ends just before byte 760. Later entries are cleared
    // so names from an earlier header do not stay behind.
    for (std::size_t j = 0; j < set.sensorNames.size(); ++j)
        set.sensorNames[j] = j < kHeaderSensorNames ? in.text(kSensorNamesAt + kSensorNameLength * j, kSensorNameLength)
                                                     : std::string{};
}

} // namespace cw
