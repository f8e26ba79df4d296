// Statistics records: one 1024-byte block per validator on a statistics card, holding its identity, its
// running counters and the calibration state of its sensors.
#pragma once

#include "reports/log_record.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace cw {

struct StatsSensorCalibration : SensorCalibration {
    std::uint8_t altGainSetting1 = 0;
    std::uint8_t altGainSetting2 = 0;
    double altGain = 0.0;
};

struct StatsRecord {
    std::uint32_t serialNumber = 0;
    std::string firmware;      // 16 characters
    std::string dataset;       // 8 characters
    std::string interfaceName; // 5 characters
    // Counters are unsigned on the card; held unsigned so a large count never shows as negative.
    std::uint32_t notesIn = 0;
    std::array<std::uint32_t, 16> channelNotes{}; // channel 1 first
    std::uint32_t fraudCount = 0;
    std::uint32_t rejectCount = 0;
    std::uint32_t extraWord1 = 0;
    std::uint32_t jamCount = 0;
    std::uint32_t extraWord2 = 0;
    std::uint8_t extraByte = 0;
    std::uint8_t dipSwitch = 0;
    std::array<std::uint8_t, 26> statusBlock{};
    std::uint8_t primarySensorCount = 0;
    std::uint8_t secondarySensorCount = 0;
    std::vector<StatsSensorCalibration> primarySensors;
    std::vector<StatsSensorCalibration> secondarySensors;
};

struct StatsRecordSet {
    std::vector<StatsRecord> statsRecords; // position from 0 is the record number shown
    int selectedStatsRecord = 0;
};

// Decodes one block into record (reset first). Only the first 1024 bytes are used; positions past the
// end read as 0.
void decodeStatsRecord(std::span<const std::uint8_t> block, StatsRecord& record);

// Every field of every record as JSON, keys named after the fields: {"statsRecords":[{...},...]}.
// Texts map each byte to the character of the same code (ISO 8859-1) so nothing is lost.
std::string statsRecordSetToJson(const StatsRecordSet& set);

} // namespace cw
