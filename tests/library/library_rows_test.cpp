// The library rows of a raw record file: what counts as a credit and its value, a reject and its
// reason, which records bring sensor rows, blank records left out, the kind by the header's card class,
// and card text made safe for either database.
#include "reports/library_rows.h"
#include "support/block_builder.h"
#include "support/card_header.h"

#include <gtest/gtest.h>

namespace cw::test {
namespace {

using library::Outcome;

// A record of validator 258 at time 513 with two primary sensors and one secondary one.
BlockBuilder record(std::uint8_t type, std::uint8_t code, std::uint8_t multiplier = 100)
{
    BlockBuilder b;
    b.le32(0, 513).be32(4, 258).text(8, std::string("TK70\0\x01" "FW\xE9", 9)).text(24, "EUR01002");
    b.at(64, {0, 0, multiplier}).at(68, {1, 5}).at(84, {type, code, 2, 1});
    b.at(88, {10, 20, 30, 40, 50, 60}).at(94, {101, 102, 103}).at(97, {111, 112, 113});
    return b;
}

RawRecordFile fileOf(std::uint8_t cardClass, const std::vector<BlockBuilder>& blocks)
{
    BlockBuilder header = logHeader(cardClass, 100, 0, 0, static_cast<std::uint32_t>(blocks.size()));
    header.text(40, "  Front LED         ").text(60, "Rear LED").text(80, "Coil");
    std::vector<std::uint8_t> records;
    for (const BlockBuilder& b : blocks)
        records.insert(records.end(), b.bytes().begin(), b.bytes().end());
    RawRecordFile file;
    std::string error;
    EXPECT_TRUE(parseRawRecordFile(rawRecordFileBytes(header.bytes(), records), file, error)) << error;
    return file;
}

TEST(LibraryRows, OutcomesValuesAndSensorsFollowTheRecordType)
{
    struct Case {
        BlockBuilder block;
        Outcome outcome;
        std::optional<double> value;
        std::string reason;
        std::size_t sensors;
    };
    const Case cases[] = {
        {record(255, 2), Outcome::Credit, 500.0, "", 3},    // channel 2 value 5 times 100
        {record(255, 2, 0), Outcome::Credit, {}, "", 3},    // no multiplier: "Channel 2", no value
        {record(255, 0), Outcome::Credit, {}, "", 3},       // no channel
        {record(254, 0), Outcome::Credit, {}, "", 3},       // bar code credit
        {record(0, 13), Outcome::Reject, {}, "SLOW_MECH", 3},
        {record(102, 13), Outcome::None, {}, "", 3},        // reverse validate fail is not a reject
        {record(9, 0), Outcome::None, {}, "", 0},           // a power-up says nothing of calibration
        {record(5, 0), Outcome::None, {}, "", 0},
    };
    for (const Case& c : cases) {
        LogRecordSet set;
        LogRecord decoded;
        decodeLogRecord(c.block, decoded, set);
        const library::LogRow row = libraryLogRow(decoded, c.block);
        const int type = c.block.bytes()[84];
        EXPECT_EQ(row.outcome, c.outcome) << type;
        EXPECT_EQ(row.creditValue, c.value) << type;
        EXPECT_EQ(row.rejectReason, c.reason) << type;
        ASSERT_EQ(row.sensors.size(), c.sensors) << type;
        EXPECT_EQ(row.serial, 258u);
        EXPECT_EQ(row.timeIndex, 513u);
        EXPECT_EQ(row.block, c.block.bytes());
        if (c.sensors == 3) {
            EXPECT_FALSE(row.sensors[1].secondary);
            EXPECT_EQ(row.sensors[1].gainSetting1, 30);
            EXPECT_EQ(row.sensors[1].pathReading, 102);
            EXPECT_EQ(row.sensors[1].pathTarget, 112);
            EXPECT_TRUE(row.sensors[2].secondary);
            EXPECT_EQ(row.sensors[2].index, 0);
            EXPECT_EQ(row.sensors[2].pathReading, 103);
            EXPECT_DOUBLE_EQ(row.sensors[2].gain, sensorGain(50, 60));
        }
    }
}

TEST(LibraryRows, CardTextKeepsEveryCharacterButControlBytes)
{
    EXPECT_EQ(libraryText(std::string("TK70\0\x01" "FW\xE9", 9)), "TK70..FW\xC3\xA9");
    EXPECT_EQ(libraryText("EUR01002"), "EUR01002");
}

TEST(LibraryRows, AnAuditLogFileLeavesBlankRecordsOutAndSplitsTheSensorNames)
{
    BlockBuilder blank = record(255, 2);
    blank.fill(8, 4, 0xFF);
    const RawRecordFile file = fileOf(0x01, {record(255, 2), blank, record(0, 3), record(9, 0)});
    ASSERT_EQ(rawFileKind(file), library::UploadKind::Log);
    const LibraryUpload upload = libraryUpload(file, rawFileKind(file));
    EXPECT_EQ(upload.info.blocks, 4u);
    EXPECT_EQ(upload.rows.records.size(), 3u);
    EXPECT_EQ(upload.info.primarySensors, 2);
    ASSERT_EQ(upload.info.sensorNames.size(), 3u);
    EXPECT_EQ(upload.info.sensorNames[0], "Front LED");
    EXPECT_EQ(upload.info.sensorNames[2], "Coil");
}

TEST(LibraryRows, StatisticsAndPacketLogFilesGoToTheirOwnRows)
{
    const RawRecordFile stats = fileOf(0x04, {BlockBuilder().be32(0, 4711), BlockBuilder().be32(0, 4712)});
    ASSERT_EQ(rawFileKind(stats), library::UploadKind::Stats);
    const LibraryUpload s = libraryUpload(stats, library::UploadKind::Stats);
    ASSERT_EQ(s.rows.stats.size(), 2u);
    EXPECT_TRUE(s.rows.records.empty());
    StatsRecord decoded;
    decodeStatsRecord(stats.record(1), decoded);
    EXPECT_EQ(s.rows.stats[1].serial, decoded.serialNumber);
    EXPECT_EQ(s.rows.stats[1].block.size(), 1024u);

    const RawRecordFile packets = fileOf(0x81, {record(255, 2), record(0, 1)});
    ASSERT_EQ(rawFileKind(packets), library::UploadKind::PacketLog);
    const LibraryUpload p = libraryUpload(packets, library::UploadKind::PacketLog);
    EXPECT_EQ(p.rows.packetBlocks.size(), 2u);
    EXPECT_TRUE(p.rows.records.empty());
    EXPECT_EQ(p.rows.packetBlocks[1], record(0, 1).bytes());
}

} // namespace
} // namespace cw::test
