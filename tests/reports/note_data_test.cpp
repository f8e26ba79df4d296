#include "reports/note_data.h"

#include "support/block_builder.h"

#include <gtest/gtest.h>

#include <numeric>

namespace cw {
namespace {

using test::BlockBuilder;

// A decoded note record with P primary sensors whose sample bytes count up from 1 (byte 224 + k holds
// (k + 1) & 0xFF), so every sample tells where it came from.
LogRecord noteRecord(const std::string& firmware, std::uint8_t sensors, std::uint8_t length)
{
    BlockBuilder b = test::logBlock(255, 2);
    b.text(8, firmware).at(86, {sensors, 0}).at(223, {length});
    for (std::size_t k = 224; k < 1024; ++k)
        b.at(k, {static_cast<std::uint8_t>(k - 223)});
    LogRecordSet set;
    LogRecord r;
    decodeLogRecord(b.bytes(), r, set);
    return r;
}

std::uint8_t sampleAt(std::size_t position)
{
    return static_cast<std::uint8_t>(position + 1);
}

TEST(NoteStride, FirmwareDecidesBetween39And50)
{
    struct Case {
        const char* firmware;
        int stride;
    };
    const Case cases[] = {
        {"TK0480 V3.12 STD", 50}, {"TK0310 V1.00    ", 39}, {"TK0481 V2.01    ", 39},
        {"TK60348 V1     ", 39},  {"TK60347 V1     ", 50},  {"TK6.999.1       ", 39},
        {"TK6X000        ", 50},  {"TK6 34A        ", 50},  {"TK6 3 8        ", 50}, // not three digits
        {"TK6 34", 50},           {"TK6", 50},              {"tk0310 V1.00    ", 50},
        {" TK0310         ", 50}, {"TK031", 50},            {"", 50},
        {"TK480 V3.12 STD ", 50}, // a model code without the leading zero is no packed model
    };
    for (const Case& c : cases)
        EXPECT_EQ(noteSampleStride(c.firmware), c.stride) << '"' << c.firmware << '"';
}

TEST(NoteExport, Stride50CopiedStride39ReLaidInto50ByteSlots)
{
    {
        const LogRecord r = noteRecord("TK0480 V3.12 STD", 3, 45);
        const std::vector<std::uint8_t> file = noteDataFileBytes(r);
        ASSERT_EQ(file.size(), 150u);
        EXPECT_TRUE(std::equal(file.begin(), file.end(), r.noteSamples.begin()));
        EXPECT_EQ(file[0], sampleAt(0));
        EXPECT_EQ(file[149], sampleAt(149));
    }
    {
        const LogRecord r = noteRecord("TK0310 V1.00    ", 2, 30);
        const std::vector<std::uint8_t> file = noteDataFileBytes(r);
        ASSERT_EQ(file.size(), 100u);
        for (std::size_t j = 0; j < 40; ++j) {
            EXPECT_EQ(file[j], sampleAt(j)) << j;
            EXPECT_EQ(file[50 + j], sampleAt(39 + j)) << j; // sensor 1 starts at sample 39
        }
        for (std::size_t j = 40; j < 50; ++j) {
            EXPECT_EQ(file[j], 0) << j;
            EXPECT_EQ(file[50 + j], 0) << j;
        }
    }
    // Without primary sensors there are no samples and the file is empty.
    EXPECT_TRUE(noteDataFileBytes(noteRecord("TK0310 V1.00    ", 0, 30)).empty());
}

// The last packed sensor's 40th sample lies past its stride; with 255 sensors the samples past the
// record block are zero, as decoded.
TEST(NoteExport, PackedRecordWithManySensorsStaysInsideTheSamples)
{
    const LogRecord r = noteRecord("TK0481 V2.01    ", 255, 40);
    const std::vector<std::uint8_t> file = noteDataFileBytes(r);
    ASSERT_EQ(file.size(), 255u * 50u);
    EXPECT_EQ(file[50 * 20 + 19], sampleAt(39 * 20 + 19)); // position 799, the last byte of the block
    EXPECT_EQ(file[50 * 20 + 20], 0);                      // position 800 is past the block
    EXPECT_EQ(file.back(), 0);
}

TEST(NoteSignal, OneBoxPerSensorFromItsOwnSamples)
{
    const LogRecord r = noteRecord("TK0480 V3.12 STD", 3, 45);
    const int width = 3000, height = 2550; // 10 twips per unit of sample
    for (int s = 0; s < 3; ++s) {
        const std::vector<NotePoint> points = noteSignal(r, s, width, height);
        ASSERT_EQ(points.size(), 46u) << s;
        for (std::size_t i = 0; i < points.size(); ++i) {
            EXPECT_EQ(points[i].x, static_cast<int>(i) * 60) << s << ", " << i;
            EXPECT_EQ(points[i].y, height - 10 * sampleAt(50 * s + i)) << s << ", " << i;
        }
    }
    EXPECT_EQ(noteLengthText(r), "Length: 45");
    EXPECT_TRUE(noteSignal(r, 3, width, height).empty());
    EXPECT_TRUE(noteSignal(r, -1, width, height).empty());
}

TEST(NoteSignal, EdgesAndRounding)
{
    LogRecord r = noteRecord("TK0480 V3.12 STD", 1, 3);
    r.noteSamples[0] = 255;
    r.noteSamples[1] = 0;
    r.noteSamples[2] = 1;   // 2172 / 255 = 8.52 rounds to 9
    r.noteSamples[3] = 128; // 1090.26 rounds to 1090
    const std::vector<NotePoint> points = noteSignal(r, 0, 3012, 2172);
    const std::vector<NotePoint> expected{{0, 0}, {60, 2172}, {120, 2172 - 9}, {180, 2172 - 1090}};
    EXPECT_EQ(points, expected);
}

// A length past the stride would read the next sensor's samples, and the last sensors' slots can run
// past the record block: both are cut.
TEST(NoteSignal, StaysInsideTheSensorSlotAndTheRecord)
{
    struct Case {
        const char* firmware;
        std::uint8_t sensors;
        std::uint8_t length;
        int sensor;
        std::size_t points;
    };
    const Case cases[] = {
        {"TK0480 V3.12 STD", 4, 49, 1, 50},   // L + 1 samples fill the slot exactly
        {"TK0480 V3.12 STD", 4, 60, 1, 50},   // cut at the slot's end
        {"TK0480 V3.12 STD", 4, 255, 3, 50},  // the last sensor would read past the samples
        {"TK0310 V1.00    ", 4, 45, 0, 39},   // a packed slot is 39 samples
        {"TK0310 V1.00    ", 4, 20, 3, 21},
        {"TK0480 V3.12 STD", 16, 60, 15, 50}, // slot 750..799 ends with the block
        {"TK0480 V3.12 STD", 17, 60, 16, 0},  // slot 800.. lies past the block
        {"TK0481 V2.01    ", 21, 60, 20, 20}, // slot 780..818, of which 780..799 are in the block
    };
    for (const Case& c : cases) {
        const LogRecord r = noteRecord(c.firmware, c.sensors, c.length);
        const std::vector<NotePoint> points = noteSignal(r, c.sensor, 3000, 2550);
        EXPECT_EQ(points.size(), c.points) << c.firmware << " P=" << int(c.sensors) << " s=" << c.sensor;
        const std::size_t first = static_cast<std::size_t>(noteSampleStride(c.firmware) * c.sensor);
        if (!points.empty()) {
            EXPECT_EQ(points.back().y, 2550 - 10 * sampleAt(first + points.size() - 1));
        }
    }
}

TEST(NoteRecords, WhichRecordsCarryANoteAndTheirCaption)
{
    struct Case {
        std::uint8_t type;
        bool carries;
    };
    for (const Case& c : {Case{255, true}, Case{1, true}, Case{0, true}, Case{253, true}, Case{9, false},
                          Case{254, false}, Case{116, false}}) {
        LogRecord r;
        r.recordType = c.type;
        r.typeName = recordTypeName(c.type);
        EXPECT_EQ(carriesNoteData(r), c.carries) << int(c.type);
    }
    LogRecord blank;
    blank.recordType = 255;
    blank.typeName = kBlankRecordName;
    EXPECT_FALSE(carriesNoteData(blank));

    LogRecord credit = noteRecord("TK0480 V3.12 STD", 1, 1);
    credit.valueMultiplier = 10;
    credit.channelValues[1] = 2;
    credit.detail = recordDetail(credit);
    EXPECT_EQ(noteCaption(credit), "CASH_CREDIT_TRANSACTION 20 EUR");
}

} // namespace
} // namespace cw
