// Audit-log records as validators write them on a log card: one 1024-byte block per event, decoded into
// a LogRecord and collected in the program-wide LogRecordSet that every log report reads.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace cw {

inline constexpr std::size_t kRecordBlockSize = 1024;

struct SensorCalibration {
    std::uint8_t gainSetting1 = 0;
    std::uint8_t gainSetting2 = 0;
    double gain = 0.0;
    std::uint8_t pathReading = 0;
    std::uint8_t pathTarget = 0;
};

struct LogRecord {
    // Held unsigned: the block stores unsigned counters, and a validator stamp of 2^31 or more must not
    // turn into a negative number on screen or in the CSV.
    std::uint32_t timeIndex = 0;
    std::uint32_t serialNumber = 0;
    std::string firmware;      // 16 characters, one per byte, nothing trimmed
    std::string dataset;       // 8 characters; the first three are the unit of note values
    std::string interfaceName; // 5 characters
    std::uint8_t dipSwitch = 0;
    std::array<std::uint8_t, 26> statusBlock{};
    std::int32_t valueMultiplier = 0; // 24-bit value
    std::uint8_t spareByte = 0;
    std::array<std::uint8_t, 16> channelValues{}; // entry 0 is channel 1
    std::uint8_t recordType = 0;
    std::string typeName;
    std::uint8_t eventCode = 0;
    std::string detail;
    std::uint8_t primarySensorCount = 0;
    std::uint8_t secondarySensorCount = 0;
    std::vector<SensorCalibration> primarySensors;
    std::vector<SensorCalibration> secondarySensors;
    std::uint8_t noteLength = 0;
    std::vector<std::uint8_t> noteSamples; // 50 per primary sensor, sensor 0 first
};

inline constexpr std::size_t kSensorNameCount = 51;
inline constexpr const char* kShowAllRecords = "Show All";
inline constexpr const char* kBlankRecordName = "Blank Record";

struct LogRecordSet {
    std::vector<LogRecord> records; // position from 0 is the record number shown in the views
    int maxPrimarySensors = 0;
    int maxSecondarySensors = 0;
    std::vector<std::uint32_t> serialNumbers; // distinct, in order of first appearance, all of them kept
    std::array<std::string, kSensorNameCount> sensorNames; // 0..35 from the card header, the rest empty
    int selectedRecord = 0;
    std::string recordGroup = kShowAllRecords; // "Show All", a serial number in decimal, or "Cancel"
};

// Decodes one block into record (which is reset first) and raises the set's maxima for a record with
// sensors. Only the first 1024 bytes of block are used; positions past its end read as 0.
void decodeLogRecord(std::span<const std::uint8_t> block, LogRecord& record, LogRecordSet& set);

std::string recordTypeName(std::uint8_t code);
std::string recordDetail(const LogRecord& record);

// Gain of a sensor from its two settings, rounded to two decimals with halves to the even neighbour.
double sensorGain(std::uint8_t setting1, std::uint8_t setting2);

// Recomputes both maxima and serialNumbers from records.
void rebuildLogSummary(LogRecordSet& set);

bool inRecordGroup(const LogRecord& record, const std::string& group);

// The validators whose records the set holds: the serial numbers of all but blank records, in order of
// first appearance. A blank record (serial 0) is no validator's and forms no group to choose.
std::vector<std::uint32_t> validatorSerials(const LogRecordSet& set);

// The entries of a sensor list: primary sensors 0..maxPrimarySensors-1, then the secondary ones. A blank
// record counts 255 sensors of each kind, so the list stops at the 51 names the set can hold.
std::vector<std::string> sensorListNames(const LogRecordSet& set);

} // namespace cw
