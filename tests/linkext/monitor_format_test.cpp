// Packet monitor log entries, byte for byte.
#include "vlplink/monitor_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A fixed time keeps the expected text constant. tm_year counts from 1900 and tm_mon from 0, so
// this prints as 03/04/26 05:06:07.
std::tm When()
{
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 2;  // March
    t.tm_mday = 4;
    t.tm_hour = 5;
    t.tm_min = 6;
    t.tm_sec = 7;
    return t;
}

std::string Transmit(const std::vector<uint8_t>& bytes, uint32_t sequence = 0, int64_t ms = 0)
{
    return vlp::TransmitEntry(bytes.data(), bytes.size(), sequence, When(), ms);
}

// The elapsed time is fixed at 12, which is the "+12 ms" in the expected entries.
std::string Received(const std::vector<uint8_t>& frame, bool afterPoll)
{
    return vlp::ReceivedEntry(frame.data(), frame.size(), afterPoll, 12);
}

// The line that starts with label, without its line end.
std::string LineOf(const std::string& entry, const std::string& label)
{
    // The leading "\r\n" ties the label to the start of a line, so the first line of an entry can
    // never be found this way; the test that needs it cuts it out itself. The two bytes of that
    // line end are skipped in the result.
    const size_t at = entry.find("\r\n" + label);
    if (at == std::string::npos)
        return "(missing)";
    return entry.substr(at + 2, entry.find("\r\n", at + 2) - at - 2);
}

TEST(MonitorFormat, SyncEntryExactly)
{
    // The length byte counts the command and its data but not the three bytes before them or the
    // two CRC bytes after. Length 1 therefore means a frame of 6 bytes and the "No data in packet"
    // line.
    EXPECT_EQ(Transmit({0x7F, 0x80, 0x01, 0x11, 0x65, 0x82}, 0, 0),
              "Packet sequence number: 0 Datestamp: 03/04/26 05:06:07\r\n"
              "Transmit packet:      +0 ms\r\n"
              "[7f 80 01 11 65 82 ]\r\n"
              "Start byte:         7f\r\n"
              "Address/seq byte:   80\r\n"
              "Data length:        01\r\n"
              "Command:            11 SYNC\r\n"
              "No data in packet\r\n"
              "CRCL:               65\r\n"
              "CRCH:               82\r\n"
              "\r\n");
}

TEST(MonitorFormat, CommandDataAndNames)
{
    // Length 3 covers command 30 and the data 05 0a, which leaves 12 34 as the CRC.
    const std::string entry = Transmit({0x7F, 0x00, 0x03, 0x30, 0x05, 0x0A, 0x12, 0x34}, 41, 250);
    EXPECT_EQ(entry.substr(0, entry.find("\r\n")), "Packet sequence number: 41 Datestamp: 03/04/26 05:06:07");
    EXPECT_EQ(LineOf(entry, "Transmit"), "Transmit packet:      +250 ms");
    EXPECT_EQ(LineOf(entry, "Command:"), "Command:            30 EXPANSION COMMAND");
    EXPECT_EQ(LineOf(entry, "Command Data:"), "Command Data:       05,0a,");

    const std::pair<uint8_t, const char*> names[] = {
        {0x01, " RESET"}, {0x07, " POLL"}, {0x0B, " UNKNOWN COMMAND"}, {0x10, " CHANNEL RE-TEACH DATA"},
        {0x19, " ENABLE PROTOCOL VERSION EVENTS"}, {0xFF, " UNKNOWN COMMAND"}};
    // The names carry their leading space, because the entry puts them straight after the hex
    // code.
    for (const auto& [code, name] : names)
        EXPECT_STREQ(vlp::CommandName(code), name);
}

TEST(MonitorFormat, ReplyToPollShowsEvents)
{
    // The data after reply code f0 is ef 01: an event followed by its value, shown as "READ NOTE
    // 1".
    const std::vector<uint8_t> frame{0x7F, 0x80, 0x03, 0xF0, 0xEF, 0x01, 0xAB, 0xCD};
    EXPECT_EQ(Received(frame, true),
              "Received packet:      +12 ms\r\n"
              "[7f 80 03 f0 ef 01 ab cd ]\r\n"
              "Start byte:         7f\r\n"
              "Address/seq byte:   80\r\n"
              "Data length:        03\r\n"
              "Generic reply:      f0\r\n"
              "Reply Data:         ef,01, Event data: READ NOTE 1,\r\n"
              "CRCL:               ab\r\n"
              "CRCH:               cd\r\n"
              "\r\n"
              "   \r\n");
    // The same bytes get no event text when the reply does not follow a poll, as they could then
    // mean something else.
    EXPECT_EQ(LineOf(Received(frame, false), "Reply Data:"), "Reply Data:         ef,01,");
    // With length 1 there is only the reply code, so even after a poll no events are listed.
    EXPECT_EQ(LineOf(Received({0x7F, 0x00, 0x01, 0xF0, 0x11, 0x22}, true), "No data"), "No data in packet");
}

TEST(MonitorFormat, EventTexts)
{
    const struct {
        std::vector<uint8_t> data;
        const char* text;
    } cases[] = {
        {{0xCC, 0xEB}, "STACKING,STACKED,"},
        {{0xEE, 0x02, 0xE3}, "CREDIT 2,CASH BOX OPEN,"},
        {{0xE1, 0xEE, 0xE7}, "NOTE CLEARED FRONT 238,STACKER FULL, "},  // a value byte is not an event
        {{0x00, 0xF1}, "UNKNOWN EVENT,SLAVE RESET,"},
        {{0xE6}, "FRAUD ATTEMPT "},  // its value would be past the data
    };
    // The size bounds the decoding. An event with a value uses up two bytes, so ee 02 e3 gives two
    // events, and in e1 ee e7 the ee is printed as 238. The trailing spaces belong to the expected
    // text.
    for (const auto& c : cases)
        EXPECT_EQ(vlp::EventTexts(c.data.data(), c.data.size()), c.text);
}

TEST(MonitorFormat, WritesThatAreNotFramesShowOnlyWhatWasWritten)
{
    EXPECT_EQ(Transmit({0x32}),
              "Packet sequence number: 0 Datestamp: 03/04/26 05:06:07\r\n"
              "Transmit packet:      +0 ms\r\n"
              "[32 ]\r\n"
              "Start byte:         32\r\n"
              "\r\n");
    // Length byte 0xF0 announces far more than the five bytes written.
    const std::string shortWrite = Transmit({0x01, 0x02, 0xF0, 0x07, 0x09});
    EXPECT_EQ(LineOf(shortWrite, "["), "[01 02 f0 07 09 ]");
    // A length of 0xF0 would mean 240 + 5 = 245 bytes. Of the five present, 07 is the command and
    // 09 the single data byte, and no CRC lines follow.
    EXPECT_EQ(LineOf(shortWrite, "Command Data:"), "Command Data:       09,");
    EXPECT_EQ(shortWrite.find("CRCL"), std::string::npos);
    // A long raw write shows the frame its third byte announces.
    std::vector<uint8_t> chunk(4096, 0x55);
    // Length 2 makes a frame of 2 + 5 = 7 bytes, so 7 of the 4096 are shown.
    chunk[2] = 2;
    EXPECT_EQ(LineOf(Transmit(chunk), "["), "[55 55 02 55 55 55 55 ]");
}

} // namespace
