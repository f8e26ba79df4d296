/*
 * Decodes one audit-log block into a LogRecord. decodeLogRecord reads the time stamp and serial
 * number, then either fills in a blank record or reads the header fields and, where there are
 * primary sensors, the calibration and note samples. Only that last case touches the set, by
 * raising its sensor maxima.
 */
#include "reports/log_record.h"

#include "reports/block_reader.h"
#include "reports/sensor_area.h"

#include <algorithm>

namespace cw {

namespace {

constexpr std::size_t kNoteLengthAt = 223;
constexpr std::size_t kNoteSamplesAt = 224;
constexpr std::size_t kSamplesPerSensor = 50;

bool isBlankBlock(const BlockReader& in)
{
    // These are the first four bytes of the firmware text; four 0xFF there mark a block as blank.
    return in.byte(8) == 0xFF && in.byte(9) == 0xFF && in.byte(10) == 0xFF && in.byte(11) == 0xFF;
}

void fillBlank(const BlockReader& in, LogRecord& r)
{
    r.timeIndex = 0;
    r.serialNumber = 0;
    r.firmware = r.dataset = r.interfaceName = "N/A";
    r.typeName = kBlankRecordName;
    r.detail = "N/A";
    r.valueMultiplier = 255;
    r.spareByte = r.recordType = r.eventCode = 255;
    // The counts say 255 while the sensor vectors stay empty, so loops over a blank record's
    // sensors must go by vector size.
    r.primarySensorCount = r.secondarySensorCount = 255;
    r.channelValues.fill(255);
    // A blank block keeps the bytes right after the time stamp and serial number as its status block.
    in.copy(8, r.statusBlock);
}

void readHeaderFields(const BlockReader& in, LogRecord& r)
{
    r.firmware = in.text(8, 16);
    r.dataset = in.text(24, 8);
    r.interfaceName = in.text(32, 5);
    r.dipSwitch = in.byte(37);
    in.copy(38, r.statusBlock);
    r.valueMultiplier = static_cast<std::int32_t>(in.bigEndian(64, 3));
    r.spareByte = in.byte(67);
    in.copy(68, r.channelValues);
    r.recordType = in.byte(84);
    r.typeName = recordTypeName(r.recordType);
    r.eventCode = in.byte(85);
    // recordDetail gets the record as filled so far: the type, event code and channel values above
    // are set, the sensor counts below are still 0.
    r.detail = recordDetail(r);
    r.primarySensorCount = in.byte(86);
    r.secondarySensorCount = in.byte(87);
}

void readSensors(const BlockReader& in, LogRecord& r)
{
    r.primarySensors.resize(r.primarySensorCount);
    r.secondarySensors.resize(r.secondarySensorCount);
    readSensorArea(in, 88, r.primarySensors, r.secondarySensors);
    r.noteLength = in.byte(kNoteLengthAt);
    // Sixteen sensors fill the block exactly, 224 + 16 * 50 = 1024; samples of further sensors lie
    // past its end.
    r.noteSamples.resize(kSamplesPerSensor * r.primarySensorCount);
    in.copy(kNoteSamplesAt, r.noteSamples);
}

} // namespace

void decodeLogRecord(std::span<const std::uint8_t> block, LogRecord& record, LogRecordSet& set)
{
    const BlockReader in(block, kRecordBlockSize);
    record = LogRecord{};
    record.timeIndex = in.littleEndian(0, 4);
    record.serialNumber = in.bigEndian(4, 4);
    if (isBlankBlock(in)) {
        fillBlank(in, record);
        return;
    }
    readHeaderFields(in, record);
    // Without primary sensors the validator wrote no sensor area, whatever the secondary count says.
    if (record.primarySensorCount == 0)
        return;
    set.maxPrimarySensors = std::max<int>(set.maxPrimarySensors, record.primarySensorCount);
    set.maxSecondarySensors = std::max<int>(set.maxSecondarySensors, record.secondarySensorCount);
    readSensors(in, record);
}

} // namespace cw
