/*
 * Checks how a log block of 1024 bytes becomes a LogRecord and how the records of a LogRecordSet
 * are summed up. Most tests patch bytes at fixed offsets in a BlockBuilder, decode the block and
 * compare single fields. Decoding also raises the sensor maxima of the set passed in, while
 * rebuildLogSummary works them out anew from the count fields of the stored records, and the two
 * can differ. The remaining tests cover type names, detail texts, the gain formula, serial number
 * groups and the sensor name list.
 */
#include "reports/log_record.h"

#include "support/block_builder.h"

#include <gtest/gtest.h>

namespace cw {
namespace {

using test::BlockBuilder;
using test::logBlock;

// Decodes into a fresh record. Without a set from the caller, the sensor maxima go to a scratch
// set and are dropped, so pass one when the test looks at them.
LogRecord decode(const std::vector<std::uint8_t>& block, LogRecordSet* into = nullptr)
{
    LogRecordSet scratch;
    LogRecord r;
    decodeLogRecord(block, r, into ? *into : scratch);
    return r;
}

TEST(LogRecordDecode, NumbersUseTheByteOrderOfEachField)
{
    BlockBuilder b;
    // The time index is little-endian, so 01 02 00 00 is 0x0201 = 513. The serial number is
    // big-endian, so 00 00 01 02 is 0x0102 = 258. The multiplier is three big-endian bytes.
    b.at(0, {0x01, 0x02, 0x00, 0x00}).at(4, {0x00, 0x00, 0x01, 0x02}).at(64, {0x00, 0x00, 0x64});
    LogRecord r = decode(b);
    EXPECT_EQ(r.timeIndex, 513u);
    EXPECT_EQ(r.serialNumber, 258u);
    EXPECT_EQ(r.valueMultiplier, 100);

    b.at(0, {0xFF, 0xFF, 0xFF, 0xFF}).at(4, {0x80, 0x00, 0x00, 0x01}).at(64, {0x12, 0x34, 0x56});
    r = decode(b);
    EXPECT_EQ(r.timeIndex, 4294967295u) << "values of 2^31 and more keep their unsigned value";
    EXPECT_EQ(r.serialNumber, 0x80000001u);
    EXPECT_EQ(r.valueMultiplier, 0x123456);
}

TEST(LogRecordDecode, FieldsComeFromTheirOffsets)
{
    // The two loops give neighbouring bytes different values, so an offset wrong by one shows up
    // in front() or back(). The status block fills bytes 38 to 63, the multiplier 64 to 66, the
    // spare byte is 67 and the channels fill 68 to 83.
    BlockBuilder b = logBlock(255, 2);
    b.at(37, {0xC8}).at(67, {0x5A});
    for (std::uint8_t k = 0; k < 26; ++k)
        b.at(38 + k, {std::uint8_t(k + 1)});
    for (std::uint8_t k = 0; k < 16; ++k)
        b.at(68 + k, {std::uint8_t(100 + k)});
    // The primary count stays 0, so the secondary count can be 7 without a sensor area being read.
    b.at(86, {0, 7});
    const LogRecord r = decode(b);
    EXPECT_EQ(r.firmware, "TK70 FW 4.10.002");
    EXPECT_EQ(r.dataset, "EUR01002");
    EXPECT_EQ(r.interfaceName, "SSP  ");
    EXPECT_EQ(r.dipSwitch, 0xC8);
    EXPECT_EQ(r.statusBlock.front(), 1);
    EXPECT_EQ(r.statusBlock.back(), 26);
    EXPECT_EQ(r.spareByte, 0x5A);
    EXPECT_EQ(r.channelValues.front(), 100);
    EXPECT_EQ(r.channelValues.back(), 115);
    EXPECT_EQ(r.recordType, 255);
    EXPECT_EQ(r.typeName, "CASH_CREDIT_TRANSACTION");
    EXPECT_EQ(r.eventCode, 2);
    EXPECT_EQ(r.secondarySensorCount, 7);
}

TEST(LogRecordDecode, TextsKeepEveryByteUntrimmed)
{
    BlockBuilder b;
    b.text(8, "AB").at(10, {0x00, 0xE9}).text(24, "  X");
    const LogRecord r = decode(b);
    ASSERT_EQ(r.firmware.size(), 16u);
    // The explicit length 4 is needed because the expected text holds a NUL, at which a plain C
    // string would end.
    EXPECT_EQ(r.firmware.substr(0, 4), std::string("AB\0\xE9", 4));
    EXPECT_EQ(r.dataset, std::string("  X\0\0\0\0\0", 8));
    EXPECT_EQ(r.interfaceName, std::string(5, '\0'));
}

TEST(LogRecordDecode, BlankRecordIsDecidedByBytes8To11Only)
{
    BlockBuilder b = logBlock(0, 13);
    // The fill also covers bytes 84 to 87, so the type, code and sensor counts are written again
    // after it. Without the 0xFF marker this block would be an ordinary reject with code 13, as
    // the end of the test shows.
    b.fill(38, 1024 - 38, 0x33).at(84, {0, 13}).at(86, {2, 1});
    b.at(8, {0xFF, 0xFF, 0xFF, 0xFF});
    LogRecordSet set;
    const LogRecord blank = decode(b, &set);
    EXPECT_EQ(blank.typeName, "Blank Record");
    EXPECT_EQ(blank.detail, "N/A");
    EXPECT_EQ(blank.firmware, "N/A");
    EXPECT_EQ(blank.dataset, "N/A");
    EXPECT_EQ(blank.interfaceName, "N/A");
    EXPECT_EQ(blank.timeIndex, 0u);
    EXPECT_EQ(blank.serialNumber, 0u);
    EXPECT_EQ(blank.valueMultiplier, 255);
    EXPECT_EQ(blank.spareByte, 255);
    EXPECT_EQ(blank.recordType, 255);
    EXPECT_EQ(blank.eventCode, 255);
    EXPECT_EQ(blank.primarySensorCount, 255);
    EXPECT_EQ(blank.secondarySensorCount, 255);
    for (std::uint8_t v : blank.channelValues)
        EXPECT_EQ(v, 255);
    EXPECT_EQ(blank.dipSwitch, 0);
    EXPECT_EQ(blank.noteLength, 0);
    EXPECT_TRUE(blank.primarySensors.empty());
    EXPECT_TRUE(blank.noteSamples.empty());
    // The status block of a blank record is bytes 8..33: the four 0xFF, then firmware, dataset and
    // interface bytes.
    EXPECT_EQ(blank.statusBlock[0], 0xFF);
    // Index 5 is byte 13, the F of "FW" in the firmware text. Index 16 is byte 24, where the
    // dataset starts, and index 25 is byte 33, the second letter of "SSP".
    EXPECT_EQ(blank.statusBlock[5], 'F');
    EXPECT_EQ(blank.statusBlock[16], 'E');
    EXPECT_EQ(blank.statusBlock[25], 'S');
    // The count fields of the blank record read 255, yet decoding leaves the maximum at 0. A later
    // rebuildLogSummary does count those 255s.
    EXPECT_EQ(set.maxPrimarySensors, 0) << "a blank record raises no maxima while it is decoded";

    // One of the four marker bytes differing from 0xFF is enough to make the block a normal record
    // again.
    b.at(11, {0xFE});
    const LogRecord normal = decode(b);
    EXPECT_EQ(normal.typeName, "REJECT");
    EXPECT_EQ(normal.detail, "SLOW_MECH");
}

TEST(LogRecordDecode, SensorAreaFollowsTheLayoutForTwoPrimaryAndOneSecondary)
{
    BlockBuilder b = logBlock(1, 1);
    // With 2 primary and 1 secondary sensors there are 3 gain pairs in bytes 88 to 93, then 3
    // readings from 94 and 3 targets from 97. In each group the primary sensors come first. A
    // different count moves the readings and targets.
    b.at(86, {2, 1});
    b.at(88, {10, 20, 0, 0, 128, 64}); // pairs: primary 0, primary 1, secondary 0
    b.at(94, {31, 32, 33});            // readings
    b.at(97, {41, 42, 43});            // targets
    b.at(100, {0x99});                 // past the area: read by nobody
    // The note length and samples stay at fixed places, whatever the size of the sensor area. Two
    // primary sensors give 2 * 50 samples, bytes 224 to 323, so byte 273 is sample 49 and byte 324
    // lies just past the end.
    b.at(223, {77}).at(224, {1}).at(273, {2}).at(323, {3}).at(324, {4});
    LogRecordSet set;
    const LogRecord r = decode(b, &set);
    ASSERT_EQ(r.primarySensors.size(), 2u);
    ASSERT_EQ(r.secondarySensors.size(), 1u);
    const SensorCalibration& p0 = r.primarySensors[0];
    const SensorCalibration& p1 = r.primarySensors[1];
    const SensorCalibration& s0 = r.secondarySensors[0];
    EXPECT_EQ(p0.gainSetting1, 10);
    EXPECT_EQ(p0.gainSetting2, 20);
    EXPECT_DOUBLE_EQ(p0.gain, 3.81);
    EXPECT_DOUBLE_EQ(p1.gain, 1.00);
    EXPECT_DOUBLE_EQ(s0.gain, 50.07);
    EXPECT_EQ(p0.pathReading, 31);
    EXPECT_EQ(p1.pathReading, 32);
    EXPECT_EQ(s0.pathReading, 33);
    EXPECT_EQ(p0.pathTarget, 41);
    EXPECT_EQ(p1.pathTarget, 42);
    EXPECT_EQ(s0.pathTarget, 43);
    EXPECT_EQ(r.noteLength, 77);
    ASSERT_EQ(r.noteSamples.size(), 100u);
    EXPECT_EQ(r.noteSamples[0], 1);
    EXPECT_EQ(r.noteSamples[49], 2);
    EXPECT_EQ(r.noteSamples[99], 3);
    EXPECT_EQ(set.maxPrimarySensors, 2);
    EXPECT_EQ(set.maxSecondarySensors, 1);
}

TEST(LogRecordDecode, NoPrimarySensorsMeansNoSensorAreaWhateverTheSecondaryCount)
{
    BlockBuilder b = logBlock(9, 0);
    // The bytes from 88 on are filled so that reading them as sensors by mistake would show.
    b.at(86, {0, 4}).fill(88, 200, 0x11);
    LogRecordSet set;
    set.records.resize(1);
    decodeLogRecord(b.bytes(), set.records[0], set);
    const LogRecord& r = set.records[0];
    EXPECT_TRUE(r.primarySensors.empty());
    EXPECT_TRUE(r.secondarySensors.empty());
    EXPECT_TRUE(r.noteSamples.empty());
    EXPECT_EQ(r.noteLength, 0);
    // Decoding skipped the sensor area and left the maximum alone, but the rebuild takes the count
    // field of the record, which still says 4.
    EXPECT_EQ(set.maxSecondarySensors, 0);
    rebuildLogSummary(set);
    EXPECT_EQ(set.maxSecondarySensors, 4);
}

TEST(LogRecordDecode, PositionsPastTheBlockReadAsZero)
{
    // 255 primary sensors put samples far past byte 1023; bytes after the block must not leak in, even
    // when the caller's buffer runs on into the next record.
    BlockBuilder b(2048);
    // The 0xAB bytes stand for the next record in the caller's buffer, and 0x07 marks the last 24
    // bytes of this block. Sample 799 is byte 1023 and still reads 0x07, while sample 800 is byte
    // 1024 and must read 0 although the buffer holds 0xAB there.
    b.text(24, "EUR01002").at(84, {255, 1}).at(86, {255, 255}).fill(1024, 1024, 0xAB).fill(1000, 24, 0x07);
    LogRecordSet set;
    const LogRecord r = decode(b, &set);
    ASSERT_EQ(r.noteSamples.size(), 50u * 255u);
    EXPECT_EQ(r.noteSamples[1023 - 224], 0x07);
    EXPECT_EQ(r.noteSamples[1024 - 224], 0);
    EXPECT_EQ(r.noteSamples.back(), 0);
    ASSERT_EQ(r.secondarySensors.size(), 255u);
    EXPECT_EQ(r.secondarySensors.back().pathTarget, 0);
    // With 510 sensors the last gain pair lies at bytes 1106 and 1107, past the block, so both
    // settings read 0 and the gain is 1.00.
    EXPECT_DOUBLE_EQ(r.secondarySensors.back().gain, 1.00);
    EXPECT_EQ(set.maxPrimarySensors, 255);

    // A short buffer reads as if the rest were zero.
    const std::vector<std::uint8_t> shortBlock{0x05, 0x00, 0x00, 0x00, 0x00, 0x00};
    // The missing type byte reads as 0, which is REJECT. The missing bytes 8 to 11 read as 0 and
    // not 0xFF, so the record does not count as blank.
    const LogRecord tiny = decode(shortBlock);
    EXPECT_EQ(tiny.timeIndex, 5u);
    EXPECT_EQ(tiny.firmware, std::string(16, '\0'));
    EXPECT_EQ(tiny.typeName, "REJECT");
}

TEST(LogRecordDecode, DecodingIntoAUsedSlotLeavesNothingBehind)
{
    BlockBuilder withSensors = logBlock(1, 1);
    withSensors.at(86, {3, 2});
    LogRecordSet set;
    LogRecord slot;
    decodeLogRecord(withSensors.bytes(), slot, set);
    // The second block has no primary sensors, so the decoder must clear the vectors that the
    // first one filled, not merely skip them.
    decodeLogRecord(logBlock(9, 0).bytes(), slot, set);
    EXPECT_TRUE(slot.primarySensors.empty());
    EXPECT_TRUE(slot.noteSamples.empty());
}

TEST(RecordTypeName, TableAndFallback)
{
    // Several codes stand at the edge of a run of known names, such as 11 and 12 or 121 and 122,
    // so a table shifted by one entry fails here. The fallback text carries the code in decimal.
    const std::pair<int, const char*> cases[] = {
        {0, "REJECT"},
        {2, "STACKER_FULL"},
        {11, "PSU_TEST"},
        {12, "UNKNOWN RECORD TYPE(12)"},
        {80, "RE_INITIALISE"},
        {84, "PATH RE-CALIBRATION"},
        {85, "DATA CARD INSERT"},
        {86, "UNKNOWN RECORD TYPE(86)"},
        {87, "NOTE IN ESCROW"},
        {88, "BAR CODE IN ESCROW"},
        {101, "REVERSE VALIDATE NOTE"},
        {113, "PAYOUT JAM ATTEMPTING RECOVERY"},
        {119, "NOTE PAY-IN"},
        {121, "PRINTING FINISHED"},
        {122, "UNKNOWN RECORD TYPE(122)"},
        {125, "NOTE NOT ABLE TO BE STORED"},
        {252, "UNKNOWN RECORD TYPE(252)"},
        {253, "FRAUD ATTEMPT DETECTED"},
        {254, "BAR_CODE_CREDIT_TRANSACTION"},
        {255, "CASH_CREDIT_TRANSACTION"},
    };
    for (const auto& [code, name] : cases)
        EXPECT_EQ(recordTypeName(static_cast<std::uint8_t>(code)), name) << "code " << code;
}

struct DetailCase {
    std::uint8_t type;
    std::uint8_t code;
    std::uint32_t multiplier;
    std::uint8_t channelValue; // written to the channel the code names, when there is one
    const char* detail;
};

TEST(RecordDetail, ChosenByRecordType)
{
    // Credit details are the multiplier times the channel value, with the channel number shown
    // when the multiplier is 0. Codes 0 and 17 name no channel, so with a multiplier of 100 their
    // detail is empty. The largest product, 16777215 * 255 = 4278189825, needs unsigned 32-bit
    // arithmetic or wider.
    const DetailCase cases[] = {
        {0, 13, 0, 0, "SLOW_MECH"},
        {0, 0, 0, 0, "NOTE_ACCEPTED"},
        {0, 26, 0, 0, "SHORT_NOTE_DETECT"},
        {0, 27, 0, 0, "Unknown reject code"},
        {102, 40, 0, 0, "Unknown reject code"},
        {10, 2, 0, 0, "CHECKSUM_FAIL_DATASET"},
        {10, 4, 0, 0, "CHECKSUM_FAIL_EEPROM"},
        {10, 0, 0, 0, "Unknown checksum error"},
        {10, 5, 0, 0, "Unknown checksum error"},
        {11, 1, 0, 0, "PSU_LOW"},
        {11, 2, 0, 0, "PSU_HIGH"},
        {11, 3, 0, 0, ""},
        {11, 0, 0, 0, ""},
        {255, 2, 100, 5, "500 EUR"},
        {255, 2, 0, 5, "Channel 2"},
        {255, 0, 0, 0, "Channel 0"},
        {255, 0, 100, 0, ""},
        {255, 17, 100, 0, ""},
        {255, 16, 1, 20, "20 EUR"},
        {255, 3, 0xFFFFFF, 255, "4278189825 EUR"}, // larger than a 32-bit signed value
        {1, 1, 10, 0, "0 EUR"},
        {253, 4, 2, 50, "100 EUR"},
        {87, 1, 1, 5, "5 EUR"},
        {101, 1, 1, 5, "5 EUR"},
        {103, 1, 1, 5, "5 EUR"},
        {115, 1, 1, 5, "5 EUR"},
        {119, 1, 1, 5, "5 EUR"},
        {254, 2, 100, 5, ""},
        {9, 2, 100, 5, ""},
        {86, 2, 100, 5, ""},
    };
    for (const DetailCase& c : cases) {
        BlockBuilder b = logBlock(c.type, c.code);
        b.at(64, {std::uint8_t(c.multiplier >> 16), std::uint8_t(c.multiplier >> 8), std::uint8_t(c.multiplier)});
        // Code 2 belongs to byte 69. The range check matters because code 17 would land on byte 84
        // and overwrite the record type.
        if (c.code >= 1 && c.code <= 16)
            b.at(68 + c.code - 1, {c.channelValue});
        const LogRecord r = decode(b);
        EXPECT_EQ(r.detail, c.detail) << "type " << int(c.type) << " code " << int(c.code);
        // The detail must also be obtainable from the decoded fields alone, without the block.
        EXPECT_EQ(recordDetail(r), c.detail);
    }
}

TEST(SensorGainFormula, ExamplesAndHalvesToEven)
{
    // Gains are rounded to two decimals, with exact halves going to the even digit. 4.125 becomes
    // 4.12, where rounding halves up would give 4.13, and 10.375 becomes 10.38, where cutting off
    // would give 10.37.
    const std::tuple<int, int, double> cases[] = {
        {0, 0, 1.00},
        {10, 20, 3.81},
        {128, 64, 50.07},
        {255, 255, 238.24},
        {16, 0, 4.12},  // exactly 4.125: the even neighbour is below
        {48, 0, 10.38}, // exactly 10.375: the even neighbour is above
        {0, 216, 4.12}, // exactly 4.125 from the second setting
    };
    for (const auto& [a, b, gain] : cases)
        EXPECT_DOUBLE_EQ(sensorGain(std::uint8_t(a), std::uint8_t(b)), gain) << a << ", " << b;
}

TEST(LogSummary, RebuildFromRecords)
{
    LogRecordSet set;
    // A stale maximum above the real ones: the rebuild must start from zero, not merely raise what
    // is there.
    set.maxPrimarySensors = 99;
    for (std::uint32_t serial : {7u, 9u, 7u, 3u}) {
        LogRecord r;
        r.serialNumber = serial;
        r.primarySensorCount = static_cast<std::uint8_t>(serial);
        r.secondarySensorCount = 1;
        set.records.push_back(r);
    }
    rebuildLogSummary(set);
    // Serial numbers are listed once, in order of first appearance and not sorted, so 7, 9, 7, 3
    // gives 7, 9, 3.
    EXPECT_EQ(set.serialNumbers, (std::vector<std::uint32_t>{7, 9, 3}));
    EXPECT_EQ(set.maxPrimarySensors, 9);
    EXPECT_EQ(set.maxSecondarySensors, 1);

    LogRecord blank;
    BlockBuilder b;
    // The serial bytes hold 55, but a blank record ignores them and decodes to serial 0.
    b.be32(4, 55).at(8, {0xFF, 0xFF, 0xFF, 0xFF});
    decodeLogRecord(b.bytes(), blank, set);
    set.records.push_back(blank);
    rebuildLogSummary(set);
    EXPECT_EQ(set.serialNumbers, (std::vector<std::uint32_t>{7, 9, 3, 0})) << "a blank record counts as serial 0";
    EXPECT_EQ(set.maxPrimarySensors, 255);
    EXPECT_EQ(set.maxSecondarySensors, 255);
}

TEST(LogSummary, KeepsEverySerialNumberBeyond201)
{
    LogRecordSet set;
    for (std::uint32_t serial = 1; serial <= 300; ++serial) {
        set.records.emplace_back();
        set.records.back().serialNumber = serial;
    }
    rebuildLogSummary(set);
    ASSERT_EQ(set.serialNumbers.size(), 300u);
    EXPECT_EQ(set.serialNumbers.back(), 300u);
}

TEST(LogRecordGroup, ShowAllOrExactDecimalSerial)
{
    LogRecord r;
    // Above 2^31 on purpose: printed as a signed number it would be -1294967296, which must not
    // match. The comparison is of whole texts, so a leading space or other letter case fails too.
    r.serialNumber = 3000000000u;
    EXPECT_TRUE(inRecordGroup(r, "Show All"));
    EXPECT_TRUE(inRecordGroup(r, "3000000000"));
    EXPECT_FALSE(inRecordGroup(r, "show all"));
    EXPECT_FALSE(inRecordGroup(r, "Cancel"));
    EXPECT_FALSE(inRecordGroup(r, " 3000000000"));
    EXPECT_FALSE(inRecordGroup(r, "-1294967296"));
}

TEST(LogSensorList, PrimaryThenSecondaryCappedAtTheNameTable)
{
    LogRecordSet set;
    for (std::size_t i = 0; i < set.sensorNames.size(); ++i)
        set.sensorNames[i] = "S" + std::to_string(i);
    set.maxPrimarySensors = 3;
    set.maxSecondarySensors = 2;
    // Secondary names follow straight after the primary ones, so with 3 primary sensors the first
    // secondary is S3.
    EXPECT_EQ(sensorListNames(set), (std::vector<std::string>{"S0", "S1", "S2", "S3", "S4"}));
    set.maxPrimarySensors = 255;
    set.maxSecondarySensors = 255;
    // The maxima ask for 510 names, but the list must stop at the 51st.
    const std::vector<std::string> capped = sensorListNames(set);
    ASSERT_EQ(capped.size(), 51u);
    EXPECT_EQ(capped.back(), "S50");
}

} // namespace
} // namespace cw
