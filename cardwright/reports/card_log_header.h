// The record counters of a log or statistics card header block (and of the header block that starts a
// raw record file), and the sensor names that block carries for the log reports.
#pragma once

#include "reports/log_record.h"

#include <cstdint>
#include <span>

namespace cw {

struct CardLogHeader {
    // Read as unsigned 32-bit values so a counter with its top bit set stays the number on the card.
    std::uint32_t capacity = 0;
    std::uint32_t wrapped = 0;
    std::uint32_t firstIndex = 0;
    std::uint32_t nextIndex = 0;
    std::uint32_t recordCount = 0;
    bool isPacketLog = false;
};

// capacity when wrapped is non-zero, else nextIndex - firstIndex; a difference below 0 means no records.
std::uint32_t logRecordCount(std::uint32_t capacity, std::uint32_t wrapped, std::uint32_t firstIndex,
                             std::uint32_t nextIndex);

// The same rule with the two indices taken as 16-bit values, as an upload recomputes it.
std::uint32_t uploadRecordCount(const CardLogHeader& header);

// Bytes past the end of block read as 0.
CardLogHeader parseCardLogHeader(std::span<const std::uint8_t> block);

// Sets sensorNames 0..35 from the 36 names of 20 characters at byte 40 on; 36..50 become empty.
void readSensorNames(std::span<const std::uint8_t> block, LogRecordSet& set);

} // namespace cw
