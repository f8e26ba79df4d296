// The code tables of log records and the detail text built from them.
#include "reports/log_record.h"

#include <algorithm>
#include <array>
#include <utility>

namespace cw {

namespace {

using CodeName = std::pair<std::uint8_t, const char*>;

// The codes have gaps, such as 12 to 79, so recordTypeName searches this table instead of indexing
// it. The order of entries does not matter, but of two entries with the same code the first would
// win.
constexpr CodeName kRecordTypes[] = {
    {0, "REJECT"}, {1, "HOST REJECT"}, {2, "STACKER_FULL"}, {3, "STACKER_JAM"}, {4, "PATH_JAM"},
    {5, "CASHBOX_REMOVED"}, {6, "CASHBOX_REPLACED"}, {7, "PATH_OPEN"}, {8, "PATH_CLOSED"}, {9, "POWER_UP"},
    {10, "CHECKSUM_ERROR"}, {11, "PSU_TEST"}, {80, "RE_INITIALISE"}, {81, "INTERFACE_CHANGE"},
    {82, "DOWNLOAD_REQUEST"}, {83, "OPTION_CHANGE_REQUEST"}, {84, "PATH RE-CALIBRATION"},
    {85, "DATA CARD INSERT"}, {87, "NOTE IN ESCROW"}, {88, "BAR CODE IN ESCROW"},
    {101, "REVERSE VALIDATE NOTE"}, {102, "REVERSE VALIDATE FAIL"}, {103, "PAYOUT STARTED"},
    {104, "FLOAT STARTED"}, {105, "EMPTY STARTED"}, {106, "SMART EMPTY STARTED"}, {107, "PAYOUT FINISHED"},
    {108, "FLOAT FINISHED"}, {109, "EMPTY FINISHED"}, {110, "SMART EMPTY FINISHED"},
    {111, "OPERATION HALTED"}, {112, "PAYOUT JAM CLEARED"}, {113, "PAYOUT JAM ATTEMPTING RECOVERY"},
    {114, "PAYOUT JAMMED"}, {115, "PAYOUT INVALID NOTE"}, {116, "PAID OUT NOTE"},
    {117, "NOTE MOVED TO STACKER"}, {118, "NOTE STORED IN PAYOUT"}, {119, "NOTE PAY-IN"},
    {120, "PRINTING STARTED"}, {121, "PRINTING FINISHED"}, {125, "NOTE NOT ABLE TO BE STORED"},
    {253, "FRAUD ATTEMPT DETECTED"}, {254, "BAR_CODE_CREDIT_TRANSACTION"}, {255, "CASH_CREDIT_TRANSACTION"},
};

// Indexed directly by the event code, so the order is the mapping: 0 is NOTE_ACCEPTED and 26 is
// SHORT_NOTE_DETECT. An entry inserted in the middle would rename every code after it.
constexpr std::array<const char*, 27> kRejectReasons = {
    "NOTE_ACCEPTED", "LENGTH_FAIL", "AVERAGE_FAIL", "COASTLINE_FAIL", "GRAPH_DATA_FAIL", "BURIED_FAIL",
    "CHANNEL_INHIBIT", "SECOND_NOTE_DET", "REJECT_BY_HOST", "CROSS_DETECTED", "REAR_SENSOR_ERR",
    "NOTE_TOO_LONG", "DISABLED_BY_HOST", "SLOW_MECH", "STRIM_ATTEMPT", "FRAUD_CHANNEL", "NO_NOTES_DETECTED",
    "PEAK_DETECT_FAIL", "TWISTED_NOTE_DETECT", "ESCROW_TIME_OUT", "BAR_CODE_SCAN_FAIL", "NO_CAM_ACTIVATE",
    "SLOT_FAIL_1", "SLOT_FAIL_2", "LENS_OVER_SAMPLE", "WIDTH_DETECTION", "SHORT_NOTE_DETECT",
};

constexpr std::array<const char*, 4> kChecksumErrors = {
    "CHECKSUM_FAIL_FIRMWARE", "CHECKSUM_FAIL_DATASET", "CHECKSUM_FAIL_INTERFACE", "CHECKSUM_FAIL_EEPROM",
};

constexpr std::array<const char*, 2> kSupplyFaults = {"PSU_LOW", "PSU_HIGH"};

// For these types the event code is a channel number, which noteValueDetail turns into a value.
constexpr std::uint8_t kNoteCarryingTypes[] = {255, 253, 1, 87, 101, 103, 115, 116, 117, 118, 119};

// Tables whose codes start at 1 (checksum errors, supply faults).
template <std::size_t N>
std::string fromOneBased(const std::array<const char*, N>& table, std::uint8_t code, const char* fallback)
{
    // Code 0 and codes past the table give the fallback: among the supply faults 1 is PSU_LOW, 2
    // is PSU_HIGH and 3 falls back. The fallback must not be null, as a std::string is made from
    // it.
    return code >= 1 && code <= N ? table[code - 1] : fallback;
}

std::string noteValueDetail(const LogRecord& r)
{
    // Without a multiplier there is no value to work out, so the channel number is shown as it is,
    // even one that channelValues does not cover.
    if (r.valueMultiplier == 0)
        return "Channel " + std::to_string(r.eventCode);
    // Channels count from 1, so 0 would index before the first value; it gives empty text, as does
    // a channel past the last one.
    if (r.eventCode == 0 || r.eventCode > r.channelValues.size())
        return {};
    // 255 times a 24-bit multiplier does not fit 32 bits.
    const std::int64_t value = std::int64_t{r.channelValues[r.eventCode - 1]} * r.valueMultiplier;
    // A channel value of 5 with a multiplier of 100 and a dataset starting "EUR" gives "500 EUR".
    // A dataset of fewer than three characters is used whole.
    return std::to_string(value) + " " + r.dataset.substr(0, 3);
}

} // namespace

std::string recordTypeName(std::uint8_t code)
{
    const auto* hit = std::find_if(std::begin(kRecordTypes), std::end(kRecordTypes),
                                   [code](const CodeName& e) { return e.first == code; });
    if (hit != std::end(kRecordTypes))
        return hit->second;
    // The code is written in decimal: 86, which the table lacks, gives "UNKNOWN RECORD TYPE(86)".
    return "UNKNOWN RECORD TYPE(" + std::to_string(code) + ")";
}

// The record type decides what the event code means. No type matches two of the tests, so their
// order does not affect the result, and a type that matches none, such as 9, has no detail.
std::string recordDetail(const LogRecord& record)
{
    const std::uint8_t type = record.recordType;
    const std::uint8_t code = record.eventCode;
    if (type == 11)
        return fromOneBased(kSupplyFaults, code, "");
    if (std::find(std::begin(kNoteCarryingTypes), std::end(kNoteCarryingTypes), type) !=
        std::end(kNoteCarryingTypes))
        return noteValueDetail(record);
    if (type == 0 || type == 102)
        return code < kRejectReasons.size() ? kRejectReasons[code] : "Unknown reject code";
    if (type == 10)
        return fromOneBased(kChecksumErrors, code, "Unknown checksum error");
    return {};
}

} // namespace cw
