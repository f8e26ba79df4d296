/*
 * Decodes one statistics block into a StatsRecord. Fields up to the sensor counts stand at fixed
 * offsets; what follows depends on those counts, so they are read first and size the sensor
 * vectors. The offset that readSensorArea returns is where the alternative gain settings begin.
 */
#include "reports/stats_record.h"

#include "reports/block_reader.h"
#include "reports/sensor_area.h"

namespace cw {

namespace {

constexpr std::size_t kCountersAt = 128;
constexpr std::size_t kSensorCountsAt = 411;
constexpr std::size_t kSensorAreaAt = 413;

void readCounters(const BlockReader& in, StatsRecord& r)
{
    // at stays on the field last read, so each step adds that field's width, not the next one's.
    // The channels start at 132, frauds stand at 196, rejects at 200, the three words at 204, 206
    // and 208, and the extra byte at 210.
    std::size_t at = kCountersAt;
    r.notesIn = in.littleEndian(at, 4);
    for (std::uint32_t& n : r.channelNotes)
        n = in.littleEndian(at += 4, 4);
    r.fraudCount = in.littleEndian(at += 4, 4);
    r.rejectCount = in.littleEndian(at += 4, 4);
    r.extraWord1 = in.littleEndian(at += 4, 2);
    r.jamCount = in.littleEndian(at += 2, 2);
    r.extraWord2 = in.littleEndian(at += 2, 2);
    r.extraByte = in.byte(at + 2);
}

// All first alternative settings come before all second ones, primary sensors first in each run.
void readAlternativeSettings(const BlockReader& in, std::size_t at, StatsRecord& r)
{
    for (auto* sensors : {&r.primarySensors, &r.secondarySensors})
        for (StatsSensorCalibration& c : *sensors)
            c.altGainSetting1 = in.byte(at++);
    for (auto* sensors : {&r.primarySensors, &r.secondarySensors})
        for (StatsSensorCalibration& c : *sensors) {
            c.altGainSetting2 = in.byte(at++);
            c.altGain = sensorGain(c.altGainSetting1, c.altGainSetting2);
        }
}

} // namespace

void decodeStatsRecord(std::span<const std::uint8_t> block, StatsRecord& record)
{
    const BlockReader in(block, kRecordBlockSize);
    record = StatsRecord{};
    // The serial number has its most significant byte first, unlike the counters.
    record.serialNumber = in.bigEndian(4, 4);
    record.firmware = in.text(8, 16);
    record.dataset = in.text(24, 8);
    record.interfaceName = in.text(32, 5);
    readCounters(in, record);
    record.dipSwitch = in.byte(384);
    in.copy(385, record.statusBlock);
    record.primarySensorCount = in.byte(kSensorCountsAt);
    record.secondarySensorCount = in.byte(kSensorCountsAt + 1);
    record.primarySensors.resize(record.primarySensorCount);
    record.secondarySensors.resize(record.secondarySensorCount);
    // Each sensor takes four bytes here: with 2 primary and 1 secondary sensors next is 413 + 12 =
    // 425.
    const std::size_t next = readSensorArea(in, kSensorAreaAt, record.primarySensors, record.secondarySensors);
    readAlternativeSettings(in, next, record);
}

} // namespace cw
