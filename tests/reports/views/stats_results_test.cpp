/*
 * Checks how a statistics record is turned into what the reports show: the rows of the results
 * list, the text of the dip switches and the gain and path ratios of the sensors. The records are
 * filled in by hand, so no file or window is involved. Primary and secondary sensors become one
 * run of gauges, and a gauge's place in that run also picks its name.
 */
#include "reports/stats_results.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace cw {
namespace {

using ::testing::ElementsAre;

StatsSensorCalibration sensor(double gain, double altGain, std::uint8_t reading, std::uint8_t target)
{
    StatsSensorCalibration s;
    s.gain = gain;
    s.altGain = altGain;
    s.pathReading = reading;
    s.pathTarget = target;
    return s;
}

TEST(StatsResults, ListShowsOnlyChannelsHoldingNotes)
{
    StatsRecord r;
    r.dataset = "EUR01002";
    r.firmware = "TK70 FW 4.10.002";
    r.interfaceName = "SSP  ";
    // 5 is 4 + 1, so the eight bits read 00000101.
    r.dipSwitch = 5;
    r.notesIn = 12;
    r.channelNotes[1] = 4; // channel 2
    r.channelNotes[6] = 8; // channel 7
    r.rejectCount = 3;
    r.fraudCount = 1;
    r.jamCount = 2;
    std::vector<std::string> shown;
    // Joins each row into one string, with "*" for bold, so that order, keys and texts are
    // compared together. The separator rows have a single space as key.
    for (const ReportRow& row : statsResultRows(r))
        shown.push_back((row.bold ? "*" : "") + row.key + "|" + row.text + "|" + row.value);
    EXPECT_THAT(shown, ElementsAre("Dataset|Dataset|EUR01002", "Firmware|Firmware|TK70 FW 4.10.002",
                                   "Interface|Interface|SSP  ", "Dip|Dip|00000101", "| |",
                                   "*Channel Data|Total notes in|12", "Channel 2|Channel 2|4",
                                   "Channel 7|Channel 7|8", "Rejects|Rejects|3", "Frauds|Frauds detected|1", "| |",
                                   "Jams|Jams|2"));
}

TEST(StatsResults, BitStringHighestBitFirst)
{
    // 0x81 is 128 + 1, so the first and last bits are set; leading zeros are kept to fill the
    // width.
    EXPECT_EQ(bitString(0x81, 8), "10000001");
    EXPECT_EQ(bitString(0, 8), "00000000");
    EXPECT_EQ(bitString(0xFF, 8), "11111111");
}

TEST(StatsResults, GaugesPrimaryThenSecondaryNamedInOrder)
{
    StatsRecord r;
    // The gain ratio is altGain / gain: 3.81 / 1, 1 / 2 = 0.5 and, for the first secondary sensor,
    // 5 / 4 = 1.25. The path ratio is reading / target: 50 / 200 = 0.25 and 30 / 20 = 1.5.
    r.primarySensors = {sensor(1.0, 3.81, 100, 100), sensor(2.0, 1.0, 50, 200), sensor(1.0, 1.0, 7, 0)};
    r.secondarySensors = {sensor(4.0, 5.0, 30, 20), sensor(0.0, 1.0, 1, 1)};
    std::array<std::string, kSensorNameCount> names;
    // The padding must be gone from the captions.
    for (std::size_t i = 0; i < names.size(); ++i)
        names[i] = "  Sensor " + std::to_string(i) + "   ";
    const std::vector<SensorGauge> g = sensorGauges(r, names);
    ASSERT_EQ(g.size(), 5u);
    EXPECT_EQ(g[0].caption, "Sensor 0");
    EXPECT_EQ(g[3].caption, "Sensor 3"); // secondary sensor 0
    EXPECT_DOUBLE_EQ(*g[0].gainRatio, 3.81);
    EXPECT_DOUBLE_EQ(*g[0].pathRatio, 1.0);
    EXPECT_DOUBLE_EQ(*g[1].gainRatio, 0.5);
    EXPECT_DOUBLE_EQ(*g[1].pathRatio, 0.25);
    EXPECT_FALSE(g[2].pathRatio.has_value()); // target 0: no ratio
    EXPECT_DOUBLE_EQ(*g[3].gainRatio, 1.25);
    EXPECT_DOUBLE_EQ(*g[3].pathRatio, 1.5);
    EXPECT_FALSE(g[4].gainRatio.has_value()); // gain 0: no ratio
}

TEST(StatsResults, SensorsBeyondTheNameTableHaveNoCaption)
{
    StatsRecord r;
    // 40 + 20 sensors give 60 gauges. Place 50 takes the last name, and place 51 is the first
    // without one but still gets its gauge.
    r.primarySensors.assign(40, sensor(1.0, 1.0, 1, 1));
    r.secondarySensors.assign(20, sensor(1.0, 1.0, 1, 1));
    std::array<std::string, kSensorNameCount> names;
    names.fill("x");
    const std::vector<SensorGauge> g = sensorGauges(r, names);
    ASSERT_EQ(g.size(), 60u);
    EXPECT_EQ(g[50].caption, "x");
    EXPECT_EQ(g[51].caption, "");
}

} // namespace
} // namespace cw
