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
    const std::vector<PlottedRecord> plotted = plottedRecords(set, kShowAllRecords);
    ASSERT_EQ(plotted.size(), 7u);
    const CalibrationChart chart = calibrationChart(plotted, set.sensorNames[0], 0, 2);
    EXPECT_EQ(chart.title, "LEFT 7 samples");
    // Each row keeps its record's number in the log list: the x value of its point, and what a click names.
    std::vector<std::size_t> numbers;
    for (const CalibrationRow& row : chart.rows)
        numbers.push_back(row.recordNumber);
    EXPECT_EQ(numbers, (std::vector<std::size_t>{0, 2, 4, 6, 7, 8, 9}));
    EXPECT_EQ(calibrationPointText(chart, 2), "2 REJECT");
    EXPECT_EQ(calibrationPointText(chart, 4), "6 " + set.records[6].typeName);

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
    const std::vector<PlottedRecord> plotted{{0, sensorRecord(255, 1, 4, 3)}};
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
    EXPECT_EQ(sensorCalibration(plotted[0].record, 7, 4), nullptr);
    EXPECT_EQ(sensorCalibration(plotted[0].record, -1, 4), nullptr);
}

// A record with fewer sensors, or none, has no values for the sensor: the row stays, its values are
// missing, not zero.
TEST(CalibrationSensors, MissingEntriesAreGapsNotZeros)
{
    const std::vector<PlottedRecord> plotted{{10, sensorRecord(255, 1, 4, 2)}, {12, sensorRecord(255, 1, 2, 2)},
                                             {13, sensorRecord(3, 1, 0, 2)}, {20, sensorRecord(255, 1, 4, 1)}};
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

    EXPECT_EQ(calibrationCsvText(primary3), "Validator 1: P3 4 samples\r\n"
                                            "record,serial,type,sensor,pathReading,pathTarget,gain\r\n"
                                            "10,1,CASH_CREDIT_TRANSACTION,P3,13,103,3.81\r\n"
                                            "12,1,CASH_CREDIT_TRANSACTION,P3,,,\r\n"
                                            "13,1,STACKER_JAM,P3,,,\r\n"
                                            "20,1,CASH_CREDIT_TRANSACTION,P3,13,103,3.81\r\n");
    EXPECT_EQ(calibrationPointText(primary3, 3), "13 STACKER_JAM");
    EXPECT_EQ(calibrationPointText(primary3, 0), "");
    EXPECT_EQ(calibrationPointText(primary3, 5), "");
}

// The set's maxima count a blank record with 255 sensors of each kind; the sensor list counts only the
// plotted records' sensors, so the secondary names follow the primary ones where the validators put them.
TEST(CalibrationSensors, ListHoldsOnlyThePlottedRecordsSensors)
{
    LogRecordSet set = setOf({sensorRecord(255, 1, 4, 2), blank(), sensorRecord(9, 1, 0, 3), sensorRecord(0, 1, 5, 1),
                              sensorRecord(0, 2, 2, 0), sensorRecord(5, 2, 6, 0)});
    ASSERT_EQ(set.maxPrimarySensors, 255);
    struct Case {
        const char* group;
        int primary, secondary;
        std::vector<std::string> names;
    };
    // Validator 2 has two sensors: its group offers no other, though its cash box record names six.
    // A power-up record is not plotted, so its three secondary sensors are not offered either.
    const Case cases[] = {
        {"1", 5, 2, {"S0", "S1", "S2", "S3", "S4", "S5", "S6"}},
        {"2", 2, 0, {"S0", "S1"}},
        {kShowAllRecords, 5, 2, {"S0", "S1", "S2", "S3", "S4", "S5", "S6"}},
        {"3", 0, 0, {}},
    };
    for (const Case& c : cases) {
        const SensorList list = calibrationSensorList(set, plottedRecords(set, c.group));
        EXPECT_EQ(list.primaryCount, c.primary) << c.group;
        EXPECT_EQ(list.secondaryCount, c.secondary) << c.group;
        EXPECT_EQ(list.names, c.names) << c.group;
    }

    LogRecord crowded = sensorRecord(255, 1, 40, 0);
    crowded.secondarySensorCount = 30;
    const LogRecordSet crowdedSet = setOf({crowded});
    const SensorList capped = calibrationSensorList(crowdedSet, plottedRecords(crowdedSet, kShowAllRecords));
    EXPECT_EQ(capped.primaryCount, 40);
    ASSERT_EQ(capped.names.size(), 51u);
    EXPECT_EQ(capped.names.back(), "S50");

    const LogRecordSet blanks = setOf({blank()});
    EXPECT_TRUE(calibrationSensorList(blanks, plottedRecords(blanks, kShowAllRecords)).names.empty());
    // The blank record's serial 0 is no validator.
    EXPECT_EQ(validatorSerials(set), (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(set.serialNumbers, (std::vector<std::uint32_t>{1, 0, 2}));
}

// The CSV is read by spreadsheets: a header line, RFC 4180 quoting and UTF-8 text; a sensor without a
// name gets a title without a leading blank.
TEST(CalibrationText, CsvQuotesAndConvertsTheCardsText)
{
    const std::vector<PlottedRecord> plotted{{3, sensorRecord(255, 77, 1, 0)}, {4, sensorRecord(0, 78, 1, 0)}};
    const CalibrationChart chart = calibrationChart(plotted, " Left, \xE9\"IR\" ", 0, 1);
    EXPECT_EQ(calibrationCsvText(chart), "\"Left, \xC3\xA9\"\"IR\"\" 2 samples\"\r\n"
                                         "record,serial,type,sensor,pathReading,pathTarget,gain\r\n"
                                         "3,77,CASH_CREDIT_TRANSACTION,\"Left, \xC3\xA9\"\"IR\"\"\",10,100,3.81\r\n"
                                         "4,78,REJECT,\"Left, \xC3\xA9\"\"IR\"\"\",10,100,3.81\r\n");
    EXPECT_EQ(calibrationChart(plotted, "   ", 0, 1).title, "2 samples");
    EXPECT_EQ(calibrationFileTitle(calibrationChart({plotted[0]}, "L", 0, 1)), "Validator 77: L 1 samples");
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
