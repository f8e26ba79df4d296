/*
 * Pins the byte layout that decodeStatsRecord reads from a statistics block, and the JSON that
 * statsRecordSetToJson writes from decoded records. Each test sets the bytes it needs in a
 * BlockBuilder and decodes them. The sensor area is the part that moves: the counts at 411 and 412
 * shift the fields behind them, so a sensor offset in one test holds only for the counts set
 * there.
 */
#include "reports/stats_record.h"

#include "support/block_builder.h"

#include <gtest/gtest.h>

namespace cw {
namespace {

using test::BlockBuilder;

StatsRecord decode(const std::vector<std::uint8_t>& block)
{
    StatsRecord r;
    decodeStatsRecord(block, r);
    return r;
}

TEST(StatsRecordDecode, IdentityAndCountersAtTheirOffsets)
{
    BlockBuilder b;
    b.at(0, {0xEE, 0xEE, 0xEE, 0xEE}); // time stamp position: not part of a statistics record
    // The serial number is big-endian, 0x0001F4A7 = 128167, while the counters from 128 on are
    // little-endian. The same number is stored at 128 in reverse, so a mixed-up byte order fails
    // one of the two checks.
    b.at(4, {0x00, 0x01, 0xF4, 0xA7}).text(8, "TK70 FW 4.10.002").text(24, "GBP01003").text(32, "ccTlk");
    b.at(128, {0xA7, 0xF4, 0x01, 0x00});
    for (std::uint32_t k = 0; k < 16; ++k)
        b.le32(132 + 4 * k, 1000 + k);
    b.le32(196, 0x80000000u).le32(200, 42);
    // Little-endian words: 34 12 at 204 is 0x1234 = 4660, 05 00 at 206 is the jam count, FF FF at
    // 208 is 65535; the single byte 9C follows at 210.
    b.at(204, {0x34, 0x12, 0x05, 0x00, 0xFF, 0xFF, 0x9C});
    b.at(384, {0xA5});
    // Covers 385 to 410, right up to the sensor counts at 411, which stay zero here.
    for (std::uint8_t k = 0; k < 26; ++k)
        b.at(385 + k, {std::uint8_t(k + 1)});
    const StatsRecord r = decode(b);
    EXPECT_EQ(r.serialNumber, 128167u);
    EXPECT_EQ(r.firmware, "TK70 FW 4.10.002");
    EXPECT_EQ(r.dataset, "GBP01003");
    EXPECT_EQ(r.interfaceName, "ccTlk");
    EXPECT_EQ(r.notesIn, 128167u);
    EXPECT_EQ(r.channelNotes.front(), 1000u);
    EXPECT_EQ(r.channelNotes.back(), 1015u);
    EXPECT_EQ(r.fraudCount, 0x80000000u);
    EXPECT_EQ(r.rejectCount, 42u);
    EXPECT_EQ(r.extraWord1, 4660u);
    EXPECT_EQ(r.jamCount, 5u);
    EXPECT_EQ(r.extraWord2, 65535u);
    EXPECT_EQ(r.extraByte, 0x9C);
    EXPECT_EQ(r.dipSwitch, 0xA5);
    EXPECT_EQ(r.statusBlock.front(), 1);
    EXPECT_EQ(r.statusBlock.back(), 26);
    EXPECT_EQ(r.primarySensorCount, 0);
    EXPECT_TRUE(r.primarySensors.empty());
}

TEST(StatsRecordDecode, SensorLayoutWithTwoPrimaryAndOneSecondary)
{
    BlockBuilder b;
    // With n = 2 + 1 = 3 sensors, the gain pairs take 2n bytes from 413, primary ones first. Then
    // come four runs of n bytes, one byte per sensor: readings from 419, targets from 422, and the
    // two alternative settings from 425 and 428. That makes 18 bytes, up to 430.
    b.at(411, {2, 1});
    // Every byte of the area gets its own offset as value, so each field names where it came from.
    for (std::size_t at = 413; at <= 431; ++at)
        b.at(at, {std::uint8_t(at - 400)});
    const StatsRecord r = decode(b);
    ASSERT_EQ(r.primarySensors.size(), 2u);
    ASSERT_EQ(r.secondarySensors.size(), 1u);
    const StatsSensorCalibration& p0 = r.primarySensors[0];
    const StatsSensorCalibration& p1 = r.primarySensors[1];
    const StatsSensorCalibration& s0 = r.secondarySensors[0];
    auto offsetOf = [](std::uint8_t v) { return 400 + v; };
    EXPECT_EQ(offsetOf(p0.gainSetting1), 413);
    EXPECT_EQ(offsetOf(p0.gainSetting2), 414);
    EXPECT_EQ(offsetOf(p1.gainSetting1), 415);
    EXPECT_EQ(offsetOf(p1.gainSetting2), 416);
    EXPECT_EQ(offsetOf(s0.gainSetting1), 417);
    EXPECT_EQ(offsetOf(s0.gainSetting2), 418);
    EXPECT_EQ(offsetOf(p0.pathReading), 419);
    EXPECT_EQ(offsetOf(p1.pathReading), 420);
    EXPECT_EQ(offsetOf(s0.pathReading), 421);
    EXPECT_EQ(offsetOf(p0.pathTarget), 422);
    EXPECT_EQ(offsetOf(p1.pathTarget), 423);
    EXPECT_EQ(offsetOf(s0.pathTarget), 424);
    EXPECT_EQ(offsetOf(p0.altGainSetting1), 425);
    EXPECT_EQ(offsetOf(p1.altGainSetting1), 426);
    EXPECT_EQ(offsetOf(s0.altGainSetting1), 427);
    EXPECT_EQ(offsetOf(p0.altGainSetting2), 428);
    EXPECT_EQ(offsetOf(p1.altGainSetting2), 429);
    EXPECT_EQ(offsetOf(s0.altGainSetting2), 430);
    EXPECT_DOUBLE_EQ(s0.gain, sensorGain(17, 18));
    EXPECT_DOUBLE_EQ(s0.altGain, sensorGain(27, 30));
}

TEST(StatsRecordDecode, GainAndAlternativeGain)
{
    BlockBuilder b;
    // With one sensor each run is one byte long: reading at 415, target at 416, and so the
    // alternative settings at 417 and 418.
    b.at(411, {1, 0}).at(413, {0, 0}).at(417, {10}).at(418, {20});
    const StatsRecord r = decode(b);
    ASSERT_EQ(r.primarySensors.size(), 1u);
    EXPECT_DOUBLE_EQ(r.primarySensors[0].gain, 1.00);
    EXPECT_EQ(r.primarySensors[0].altGainSetting1, 10);
    EXPECT_EQ(r.primarySensors[0].altGainSetting2, 20);
    EXPECT_DOUBLE_EQ(r.primarySensors[0].altGain, 3.81);
}

TEST(StatsRecordDecode, CountsTooLargeForTheBlockReadZeroPastIt)
{
    BlockBuilder b(1500);
    b.at(411, {255, 255}).fill(413, 1024 - 413, 0x01).fill(1024, 476, 0xAB);
    const StatsRecord r = decode(b);
    ASSERT_EQ(r.primarySensors.size(), 255u);
    ASSERT_EQ(r.secondarySensors.size(), 255u);
    EXPECT_EQ(r.primarySensors[0].gainSetting1, 1);
    // The last of 510 sensors has this setting at 413 + 5 * 510 + 509 = 3472 and its target at
    // 2452, both past the 1500 bytes given. They must read as 0, while the counts are not cut
    // down.
    EXPECT_EQ(r.secondarySensors.back().altGainSetting2, 0);
    EXPECT_EQ(r.secondarySensors.back().pathTarget, 0);
}

TEST(StatsRecordJson, EveryFieldNamedAfterItsMember)
{
    BlockBuilder b;
    // The zero byte at 11 must not end the text, and E9 is taken as Latin-1, which in UTF-8 is C3
    // A9.
    b.at(4, {0x00, 0x01, 0xF4, 0xA7}).text(8, "Q\"\\").at(11, {0x00, 0xE9}).at(128, {7});
    b.at(206, {5}).at(411, {1, 0}).at(417, {10, 20});
    StatsRecordSet set;
    set.statsRecords.resize(2);
    decodeStatsRecord(b.bytes(), set.statsRecords[0]);
    BlockBuilder second;
    // Without a primary sensor the secondary pair moves up to 413, and its alternative settings
    // stand at 417 and 418.
    second.at(411, {0, 1}).at(413, {128, 64}).at(417, {255, 255});
    decodeStatsRecord(second.bytes(), set.statsRecords[1]);
    const std::string json = statsRecordSetToJson(set);
    const char* fragments[] = {
        "{\"statsRecords\":[\n{\"serialNumber\":128167,",
        "\"firmware\":\"Q\\\"\\\\\\u0000\xC3\xA9\\u0000",
        "\"dataset\":\"\\u0000",
        "\"interfaceName\":",
        "\"notesIn\":7,",
        "\"channelNotes\":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0],",
        "\"fraudCount\":0,\"rejectCount\":0,\"extraWord1\":0,\"jamCount\":5,\"extraWord2\":0,\"extraByte\":0,",
        "\"dipSwitch\":0,\"statusBlock\":[0,",
        "\"primarySensorCount\":1,\"secondarySensorCount\":0,",
        "\"primarySensors\":[{\"gainSetting1\":0,\"gainSetting2\":0,\"gain\":1.00,\"pathReading\":0,"
        "\"pathTarget\":0,\"altGainSetting1\":10,\"altGainSetting2\":20,\"altGain\":3.81}],",
        "\"secondarySensors\":[]}",
        ",\n{\"serialNumber\":0,",
        "\"primarySensors\":[],\"secondarySensors\":[{\"gainSetting1\":128,\"gainSetting2\":64,\"gain\":50.07,",
        "\"altGainSetting1\":255,\"altGainSetting2\":255,\"altGain\":238.24}]}",
    };
    // Each fragment is searched for on its own, so the order of fields is checked only within a
    // fragment.
    for (const char* f : fragments)
        EXPECT_NE(json.find(f), std::string::npos) << f << "\nin\n" << json;
    EXPECT_EQ(json.substr(json.size() - 4), "\n]}\n");
}

} // namespace
} // namespace cw
