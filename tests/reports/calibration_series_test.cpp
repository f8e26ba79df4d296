#include "reports/calibration_series.h"

#include "support/block_builder.h"

#include <gtest/gtest.h>

namespace cw {
namespace {

using test::BlockBuilder;

// A record of `type` from validator `serial` whose primary sensor i reads 10 + i with target 100 + i and
// secondary sensor j reads 50 + j with target 150 + j; every gain setting pair is (10, 20), gain 3.81.
LogRecord sensorRecord(std::uint8_t type, std::uint32_t serial, std::uint8_t primary, std::uint8_t secondary)
{
    BlockBuilder b = test::logBlock(type, 0, serial);
    b.at(86, {primary, secondary});
    std::size_t at = 88;
    for (int k = 0; k < primary + secondary; ++k)
        b.at(at + 2 * k, {10, 20});
    at += 2 * (primary + secondary);
    for (int i = 0; i < primary; ++i)
        b.at(at + i, {static_cast<std::uint8_t>(10 + i)}).at(at + primary + secondary + i, {static_cast<std::uint8_t>(100 + i)});
    for (int j = 0; j < secondary; ++j)
        b.at(at + primary + j, {static_cast<std::uint8_t>(50 + j)})
            .at(at + 2 * primary + secondary + j, {static_cast<std::uint8_t>(150 + j)});
    LogRecordSet scratch;
    LogRecord r;
    decodeLogRecord(b.bytes(), r, scratch);
    return r;
}

LogRecordSet setOf(std::vector<LogRecord> records)
{
    LogRecordSet set;
    set.records = std::move(records);
    for (std::size_t i = 0; i < set.sensorNames.size(); ++i)
        set.sensorNames[i] = "S" + std::to_string(i);
    rebuildLogSummary(set);
    return set;
}

LogRecord blank()
{
    BlockBuilder b;
    b.fill(8, 4, 0xFF);
    LogRecordSet scratch;
    LogRecord r;
    decodeLogRecord(b.bytes(), r, scratch);
    return r;
}

TEST(CalibrationRecords, GroupFilterAndEventTypesLeftOut)
{
    // Ten records of one group, two of them POWER_UP and one PATH_OPEN: seven rows.
    std::vector<LogRecord> records;
    for (std::uint8_t type : {255, 9, 0, 7, 255, 9, 1, 84, 253, 10})
        records.push_back(sensorRecord(type, 5001, 2, 0));
    LogRecordSet set = setOf(records);
    set.sensorNames[0] = "  LEFT              ";
    const std::vector<LogRecord> plotted = plottedRecords(set, kShowAllRecords);
    ASSERT_EQ(plotted.size(), 7u);
    EXPECT_EQ(calibrationChart(plotted, set.sensorNames[0], 0, 2).title, "LEFT 7 samples");

    for (std::uint8_t type = 0; type < 255; ++type) {
        const bool left = type == 5 || type == 6 || type == 7 || type == 8 || type == 9 || type == 81;
        EXPECT_EQ(plotsCalibration(type), !left) << int(type);
    }
    EXPECT_TRUE(plotsCalibration(255));

    // The group is the validator's serial number as exact text; a blank record (type 255, serial 0)
    // belongs to "Show All" only.
    LogRecordSet mixed = setOf({sensorRecord(255, 5001, 2, 0), sensorRecord(255, 7002, 2, 0),
                                sensorRecord(5, 7002, 2, 0), sensorRecord(0, 7002, 2, 0), blank()});
    EXPECT_EQ(plottedRecords(mixed, "7002").size(), 2u);
    EXPECT_EQ(plottedRecords(mixed, "5001").size(), 1u);
    EXPECT_EQ(plottedRecords(mixed, kShowAllRecords).size(), 4u);
    EXPECT_TRUE(plottedRecords(mixed, "").empty());
    EXPECT_EQ(calibrationChart(plottedRecords(mixed, ""), "S0", 0, 2).title, "S0 0 samples");
}

TEST(CalibrationSensors, PrimaryEntriesThenSecondaryOnes)
{
    const std::vector<LogRecord> plotted{sensorRecord(255, 1, 4, 3)};
    struct Case {
        int entry;
        int reading, target;
    };
    // With four primary sensors, entry 5 is secondary sensor 1.
    for (const Case& c : {Case{0, 10, 100}, Case{3, 13, 103}, Case{4, 50, 150}, Case{5, 51, 151}, Case{6, 52, 152}}) {
        const CalibrationChart chart = calibrationChart(plotted, "x", c.entry, 4);
        ASSERT_EQ(chart.rows.size(), 1u);
        EXPECT_EQ(chart.rows[0].pathReading, c.reading) << c.entry;
        EXPECT_EQ(chart.rows[0].pathTarget, c.target) << c.entry;
        EXPECT_DOUBLE_EQ(chart.rows[0].gain.value_or(0), 3.81) << c.entry;
    }
    EXPECT_EQ(sensorCalibration(plotted[0], 7, 4), nullptr);
    EXPECT_EQ(sensorCalibration(plotted[0], -1, 4), nullptr);
}

// A record with fewer sensors, or none, has no values for the sensor: the row stays, its values are
// missing, not zero.
TEST(CalibrationSensors, MissingEntriesAreGapsNotZeros)
{
    const std::vector<LogRecord> plotted{sensorRecord(255, 1, 4, 2), sensorRecord(255, 1, 2, 2),
                                         sensorRecord(3, 1, 0, 2), sensorRecord(255, 1, 4, 1)};
    const CalibrationChart primary3 = calibrationChart(plotted, "P3", 3, 4);
    ASSERT_EQ(primary3.rows.size(), 4u);
    EXPECT_EQ(primary3.rows[0].pathReading, 13);
    EXPECT_FALSE(primary3.rows[1].pathReading || primary3.rows[1].pathTarget || primary3.rows[1].gain);
    EXPECT_FALSE(primary3.rows[2].pathReading);
    EXPECT_EQ(primary3.rows[3].pathReading, 13);

    const CalibrationChart secondary1 = calibrationChart(plotted, "S1", 5, 4);
    EXPECT_EQ(secondary1.rows[0].pathReading, 51);
    EXPECT_EQ(secondary1.rows[1].pathReading, 51);
    EXPECT_FALSE(secondary1.rows[2].pathReading) << "P = 0: the secondary data are not read";
    EXPECT_FALSE(secondary1.rows[3].pathReading);

    EXPECT_EQ(calibrationCsvText(primary3), "P3 4 samples\r\n"
                                            "1,CASH_CREDIT_TRANSACTION,13,103,3.81\r\n"
                                            "2,CASH_CREDIT_TRANSACTION,,,\r\n"
                                            "3,STACKER_JAM,,,\r\n"
                                            "4,CASH_CREDIT_TRANSACTION,13,103,3.81\r\n");
    EXPECT_EQ(calibrationPointText(primary3, 3), "3 STACKER_JAM");
    EXPECT_EQ(calibrationPointText(primary3, 0), "");
    EXPECT_EQ(calibrationPointText(primary3, 5), "");
}

// The set's maxima count a blank record with 255 sensors of each kind; the sensor list counts only
// records with sensor data, so the secondary names follow the primary ones where the validators put them.
TEST(CalibrationSensors, ListSkipsBlankRecordsAndStopsAtTheNameTable)
{
    LogRecordSet set = setOf({sensorRecord(255, 1, 4, 2), blank(), sensorRecord(9, 1, 0, 3), sensorRecord(0, 1, 5, 1)});
    ASSERT_EQ(set.maxPrimarySensors, 255);
    const SensorList list = calibrationSensorList(set);
    EXPECT_EQ(list.primaryCount, 5);
    EXPECT_EQ(list.secondaryCount, 3);
    EXPECT_EQ(list.names, (std::vector<std::string>{"S0", "S1", "S2", "S3", "S4", "S5", "S6", "S7"}));

    LogRecord crowded = sensorRecord(255, 1, 40, 0);
    crowded.secondarySensorCount = 30;
    const SensorList capped = calibrationSensorList(setOf({crowded}));
    EXPECT_EQ(capped.primaryCount, 40);
    ASSERT_EQ(capped.names.size(), 51u);
    EXPECT_EQ(capped.names.back(), "S50");

    EXPECT_TRUE(calibrationSensorList(setOf({blank()})).names.empty());
}

TEST(CalibrationText, GainsAndNames)
{
    const std::pair<double, const char*> gains[] = {{1.0, "1"}, {3.81, "3.81"}, {3.8, "3.8"}, {50.07, "50.07"},
                                                    {238.24, "238.24"}, {10.0, "10"}, {0.0, "0"}, {100.5, "100.5"}};
    for (const auto& [gain, text] : gains)
        EXPECT_EQ(gainText(gain), text) << gain;

    const std::pair<const char*, const char*> names[] = {
        {"  Left IR Front     ", "Left IR Front"}, {"LEFT", "LEFT"}, {"                    ", ""}};
    for (const auto& [name, shown] : names)
        EXPECT_EQ(shownSensorName(name), shown);
    EXPECT_EQ(shownSensorName(std::string("Rear\0 junk", 10)), "Rear");
}

} // namespace
} // namespace cw
