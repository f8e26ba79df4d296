/*
 * Turns the blocks of a raw record file into the rows and summary data of a library upload.
 * libraryUpload takes one of three paths by kind: packet-log blocks are copied and returned at
 * once, statistics blocks are decoded one by one, and log blocks are decoded into a local
 * LogRecordSet. That set also carries the sensor names from the file header, and the last step
 * derives the sensor list from it, so decoding and summary have to come first.
 */
#include "reports/library_rows.h"

#include "cards/card_image.h"
#include "reports/calibration_series.h"
#include "reports/card_log_header.h"
#include "reports/log_csv.h"

namespace cw {

namespace {

constexpr std::uint8_t kRejectType = 0;
constexpr std::uint8_t kBarCodeCreditType = 254;
constexpr std::uint8_t kCashCreditType = 255;

// Every stored block is exactly kRecordBlockSize long: a shorter one is filled up with zeros, a
// longer one is cut.
library::Blob blockBytes(std::span<const std::uint8_t> block)
{
    library::Blob bytes(block.begin(), block.end());
    bytes.resize(kRecordBlockSize, 0);
    return bytes;
}

void addSensors(const std::vector<SensorCalibration>& sensors, bool secondary, std::vector<library::SensorRow>& out)
{
    for (std::size_t i = 0; i < sensors.size(); ++i) {
        const SensorCalibration& s = sensors[i];
        // The index restarts at 0 for each list, so only flag and index together identify a sensor
        // in the row.
        out.push_back({secondary, static_cast<int>(i), s.gainSetting1, s.gainSetting2, s.gain, s.pathReading,
                       s.pathTarget});
    }
}

} // namespace

std::string libraryText(const std::string& cardText)
{
    std::string printable = cardText;
    // The cast matters where char is signed: 0xE9 would otherwise be negative, compare below 0x20
    // and become a dot.
    for (char& c : printable)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '.';
    return cardTextUtf8(printable);
}

library::UploadKind rawFileKind(const RawRecordFile& file)
{
    // A header too short to hold the class byte reads as class 0 and so ends up as an audit log.
    const std::uint8_t cardClass = file.header.size() > header::kClass ? file.header[header::kClass] : 0;
    if (cardClass == static_cast<std::uint8_t>(CardClass::PacketLog))
        return library::UploadKind::PacketLog;
    if (cardClass == static_cast<std::uint8_t>(CardClass::StatsRecordArea))
        return library::UploadKind::Stats;
    return library::UploadKind::Log;
}

library::LogRow libraryLogRow(const LogRecord& record, std::span<const std::uint8_t> block)
{
    library::LogRow row;
    row.serial = record.serialNumber;
    row.timeIndex = record.timeIndex;
    row.block = blockBytes(block);
    row.recordType = record.recordType;
    row.eventCode = record.eventCode;
    row.typeName = record.typeName;
    row.detail = libraryText(record.detail);
    row.firmware = libraryText(record.firmware);
    row.dataset = libraryText(record.dataset);
    if (record.recordType == kCashCreditType || record.recordType == kBarCodeCreditType) {
        // Event codes count channels from 1: code 3 with channelValues[2] = 10 and multiplier 100
        // gives 1000. With a code outside 1 to 16 or a zero multiplier creditValue is not
        // assigned, nor is it for a bar-code credit.
        row.outcome = library::Outcome::Credit;
        // The note value the detail text shows: channel value times multiplier.
        if (record.recordType == kCashCreditType && record.valueMultiplier != 0 && record.eventCode >= 1 &&
            record.eventCode <= record.channelValues.size())
            row.creditValue = static_cast<double>(record.channelValues[record.eventCode - 1]) *
                              static_cast<double>(record.valueMultiplier);
    } else if (record.recordType == kRejectType) {
        row.outcome = library::Outcome::Reject;
        row.rejectReason = record.detail;
    }
    if (plotsCalibration(record.recordType)) {
        addSensors(record.primarySensors, false, row.sensors);
        addSensors(record.secondarySensors, true, row.sensors);
    }
    return row;
}

library::StatsRow libraryStatsRow(const StatsRecord& record, std::span<const std::uint8_t> block)
{
    library::StatsRow row;
    row.serial = record.serialNumber;
    row.block = blockBytes(block);
    row.firmware = libraryText(record.firmware);
    row.dataset = libraryText(record.dataset);
    row.notesIn = record.notesIn;
    row.rejectCount = record.rejectCount;
    row.fraudCount = record.fraudCount;
    row.jamCount = record.jamCount;
    return row;
}

LibraryUpload libraryUpload(const RawRecordFile& file, library::UploadKind kind)
{
    LibraryUpload upload;
    upload.info.kind = kind;
    upload.info.blocks = static_cast<std::uint32_t>(file.recordCount());
    if (kind == library::UploadKind::PacketLog) {
        for (std::size_t i = 0; i < file.recordCount(); ++i)
            upload.rows.packetBlocks.push_back(blockBytes(file.record(i)));
        return upload;
    }
    LogRecordSet set;
    readSensorNames(file.header, set);
    if (kind == library::UploadKind::Stats) {
        for (std::size_t i = 0; i < file.recordCount(); ++i) {
            StatsRecord record;
            decodeStatsRecord(file.record(i), record);
            upload.rows.stats.push_back(libraryStatsRow(record, file.record(i)));
        }
    } else {
        // Sized before decoding, so that set.records[i] is the file's block i, blank blocks
        // included, though those yield no row.
        set.records.resize(file.recordCount());
        for (std::size_t i = 0; i < file.recordCount(); ++i) {
            decodeLogRecord(file.record(i), set.records[i], set);
            if (set.records[i].typeName != kBlankRecordName)
                upload.rows.records.push_back(libraryLogRow(set.records[i], file.record(i)));
        }
        // Decoding raises the maxima only for records with primary sensors and does not fill
        // serialNumbers. This pass recomputes both over all records, where a blank one counts 255
        // sensors of each kind.
        rebuildLogSummary(set);
    }
    // The sensor list of the calibration graph over all records: its primary count splits the names.
    const SensorList sensors = calibrationSensorList(set, plottedRecords(set, kShowAllRecords));
    upload.info.primarySensors = sensors.primaryCount;
    for (const std::string& name : sensors.names)
        upload.info.sensorNames.push_back(libraryText(shownSensorName(name)));
    return upload;
}

} // namespace cw
