/*
 * Checks how a card's header block is turned into counters, a packet log flag and sensor names.
 * Each test builds a block with logHeader, changes bytes where needed and hands it to the parser.
 * The record count is derived from the four counters, and the upload count from the parsed header.
 */
#include "reports/card_log_header.h"

#include "support/card_header.h"

#include <gtest/gtest.h>

namespace cw {
namespace {

using test::logHeader;

TEST(CardLogHeaderCounters, CountersAndRecordCount)
{
    struct Case {
        std::uint32_t capacity, wrapped, first, next, count;
    };
    // A wrapped value of 0x80000000 and a next index of 0x80000001 would be negative as signed
    // numbers; the expected counts hold only with unsigned arithmetic.
    const Case cases[] = {
        {0x1FFE, 0, 0, 5, 5},
        {8190, 1, 8188, 3, 8190},          // wrapped: the capacity whatever the indices say
        {8190, 0x80000000u, 0, 0, 8190},
        {8190, 0, 0, 0, 0},
        {8190, 0, 10, 13, 3},
        {8190, 0, 13, 10, 0},              // indices running backwards announce nothing
        {8190, 0, 0, 0x80000001u, 0x80000001u},
    };
    for (const Case& c : cases) {
        const CardLogHeader h = parseCardLogHeader(logHeader(0x01, c.capacity, c.wrapped, c.first, c.next).bytes());
        EXPECT_EQ(h.capacity, c.capacity);
        EXPECT_EQ(h.wrapped, c.wrapped);
        EXPECT_EQ(h.firstIndex, c.first);
        EXPECT_EQ(h.nextIndex, c.next);
        EXPECT_EQ(h.recordCount, c.count) << c.first << ".." << c.next;
        EXPECT_EQ(logRecordCount(c.capacity, c.wrapped, c.first, c.next), c.count);
    }
}

TEST(CardLogHeaderCounters, UploadTakesIndicesAs16Bit)
{
    // The full difference is 0x00010005. Cut to 16 bits, the indices are 2 and 7, which leaves 5
    // records to upload.
    const CardLogHeader h = parseCardLogHeader(logHeader(0x01, 8190, 0, 0x00010002, 0x00020007).bytes());
    EXPECT_EQ(h.recordCount, 0x00010005u);
    EXPECT_EQ(uploadRecordCount(h), 5u);
}

TEST(CardLogHeaderCounters, PacketLogFlagIsByte15)
{
    test::BlockBuilder b = logHeader(0x01, 8190, 0, 0, 5);
    EXPECT_FALSE(parseCardLogHeader(b.bytes()).isPacketLog);
    b.at(15, {0x81});
    EXPECT_TRUE(parseCardLogHeader(b.bytes()).isPacketLog);
    EXPECT_EQ(parseCardLogHeader(b.bytes()).recordCount, 5u);
    // A truncated block reads as zero past its end.
    const std::vector<std::uint8_t> head(b.bytes().begin(), b.bytes().begin() + 28);
    // The next index begins at byte 28, just past the cut, so the 5 stored there is no longer
    // seen.
    EXPECT_EQ(parseCardLogHeader(head).nextIndex, 0u);
}

TEST(CardLogHeaderCounters, SensorNamesFillEntries0To35)
{
    test::BlockBuilder b = logHeader(0x01, 8190, 0, 0, 5);
    // Names are 20 bytes apart from offset 40, so entry 35 takes bytes 740 to 759. The 'x' fill
    // starts at 760 and would appear in entry 36 if reading went too far.
    b.text(40, "Front LED           ").text(40 + 20 * 35, "Last sensor").fill(760, 264, 'x');
    LogRecordSet set;
    set.sensorNames[40] = "stale";
    readSensorNames(b.bytes(), set);
    EXPECT_EQ(set.sensorNames[0], "Front LED           ");
    EXPECT_EQ(set.sensorNames[1], std::string(20, '\0'));
    EXPECT_EQ(set.sensorNames[35], std::string("Last sensor") + std::string(9, '\0'));
    EXPECT_EQ(set.sensorNames[36], "");
    EXPECT_EQ(set.sensorNames[40], "");
}

} // namespace
} // namespace cw
