// The four packet-log decoders over small hand-made recordings, and over card-maker traffic in pieces.
#include "card_maker.h"
#include "reports/packet_log_decode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cw {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One recording and the complete text it must decode to. The name goes into the failure message.
struct Case {
    const char* name;
    Bytes data;
    std::string text;
};

const std::string kCrLf = "\r\n";
// Starts the separate time-stamp line under a VLP slave frame. The number and "mS" follow it.
const std::string kVlpTime = std::string(53, '-') + "time stamp ";
// The dashed line that ccTalk and MDB texts put before a host message. VLP text has none.
const std::string kRule = kCrLf + std::string(104, '-') + kCrLf;

void expectDecodes(PacketLogMode mode, const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodePacketLog(c.data, mode), c.text);
    }
}

// A frame is 0x7F, a sequence byte, a length n, n data bytes and two more bytes, n + 5 in total,
// followed by a four-byte little-endian time stamp. In the first case 20 03 00 00 is 0x0320 = 800
// ms. Time stamps are shown for slave frames and left out for host frames.
TEST(PacketLogDecode, Vlp)
{
    // The early 0x7F case shows 22 as the last byte of its frame and reads the time stamp from
    // there: 22 7F 33 44 is 0x44337F22 = 1144225570. In the case where the length runs past the
    // data, 0x10 calls for 16 + 5 = 21 bytes but 8 are left, so nothing of that frame is shown. A
    // time stamp cut off after 05 01 reads as 0x0105 = 261.
    expectDecodes(
        PacketLogMode::Vlp,
        {
            {"a command, then its reply with the time-stamp line",
             {0x7F, 0x01, 0x01, 0x11, 0xCC, 0xCD, 0x10, 0x00, 0x00, 0x80,  // host frame, time stamp
              0x7F, 0x01, 0x01, 0xF0, 0xAA, 0xBB, 0x20, 0x03, 0x00, 0x00}, // slave frame, 800 ms
             "Host  -> 7F 01 01 11 CC CD \r\nSlave -> 7F 01 01 F0 AA BB \r\n" + kVlpTime + "800mS\r\n"},
            {"bit 31 of a time stamp is not part of its value",
             {0x7F, 0x02, 0x00, 0xF3, 0x00, 0x01, 0x00, 0x00, 0x81,   //
              0x7F, 0x02, 0x00, 0xF3, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00},
             "Slave -> 7F 02 00 F3 00 \r\n" + kVlpTime + "16777217mS\r\n" + "Slave -> 7F 02 00 F3 00 \r\n" + kVlpTime +
                 "2147483647mS\r\n"},
            {"bytes between records that are not 0x7F are skipped",
             {0x00, 0x55, 0x7F, 0x01, 0x00, 0x11, 0x22, 0x01, 0x02, 0x03, 0x04},
             "Host  -> 7F 01 00 11 22 \r\n"},
            {"once a frame starting 0x7E was seen, the sequence bit decides: a change is a host frame",
             {0x7F, 0x81, 0x01, 0x7E, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,  // bit set after 0: host
              0x7F, 0x81, 0x01, 0xF0, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,  // same bit: slave
              0x7F, 0x01, 0x01, 0xF0, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,  // reply code, bit changed: host
              0x7F, 0x01, 0x01, 0x11, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00}, // command code, same bit: slave
             "Host  -> 7F 81 01 7E 00 00 \r\nSlave -> 7F 81 01 F0 00 00 \r\n" + kVlpTime + "2mS\r\n" +
                 "Host  -> 7F 01 01 F0 00 00 \r\nSlave -> 7F 01 01 11 00 00 \r\n" + kVlpTime + "4mS\r\n"},
            {"without a 0x7E frame the reply code decides, whatever the sequence bits",
             {0x7F, 0x81, 0x01, 0x11, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,  //
              0x7F, 0x81, 0x01, 0xF0, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,  //
              0x7F, 0x01, 0x01, 0xF0, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,  //
              0x7F, 0x01, 0x01, 0x11, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00}, //
             "Host  -> 7F 81 01 11 00 00 \r\nSlave -> 7F 81 01 F0 00 00 \r\n" + kVlpTime + "2mS\r\n" +
                 "Slave -> 7F 01 01 F0 00 00 \r\n" + kVlpTime + "3mS\r\nHost  -> 7F 01 01 11 00 00 \r\n"},
            {"a 0x7F inside a frame ends it: the time stamp is read from its last byte shown",
             {0x7F, 0x01, 0x03, 0xF1, 0x22, 0x7F, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88},
             "Slave -> 7F 01 03 F1 22 \r\n" + kVlpTime + "1144225570mS\r\n"},
            {"no 0x7F at all: no text", Bytes(64, 0x55), ""},
            {"a frame whose length runs past the data ends the text",
             {0x7F, 0x01, 0x00, 0x11, 0x22, 0x01, 0x00, 0x00, 0x00,  //
              0x7F, 0x01, 0x10, 0x11, 0x22, 0x33, 0x44, 0x55},
             "Host  -> 7F 01 00 11 22 \r\n"},
            // The card image holds zeros past its valid bytes, so a time stamp cut off by the end of the data
            // reads its missing bytes as 0; only a frame that leaves no byte of its time stamp ends the text.
            {"a reply whose time stamp is cut off by the end of the data: shown, missing bytes read 0",
             {0x7F, 0x01, 0x00, 0x11, 0x22, 0x01, 0x00, 0x00, 0x00,  //
              0x7F, 0x01, 0x01, 0xF0, 0xAA, 0xBB, 0x05, 0x01},
             "Host  -> 7F 01 00 11 22 \r\nSlave -> 7F 01 01 F0 AA BB \r\n" + kVlpTime + "261mS\r\n"},
            {"a command whose time stamp has one byte left: shown",
             {0x7F, 0x01, 0x01, 0xF0, 0xAA, 0xBB, 0x05, 0x00, 0x00, 0x00,  //
              0x7F, 0x01, 0x00, 0x11, 0x22, 0x09},
             "Slave -> 7F 01 01 F0 AA BB \r\n" + kVlpTime + "5mS\r\nHost  -> 7F 01 00 11 22 \r\n"},
            {"a reply whose time stamp has three bytes left",
             {0x7F, 0x01, 0x00, 0xF1, 0x22, 0x10, 0x00, 0x02}, "Slave -> 7F 01 00 F1 22 \r\n" + kVlpTime + "131088mS\r\n"},
            {"a frame that ends on the last byte, with no time stamp byte: the text ends before it",
             {0x7F, 0x01, 0x00, 0x11, 0x22, 0x01, 0x00, 0x00, 0x00,  //
              0x7F, 0x01, 0x00, 0xF1, 0x22},
             "Host  -> 7F 01 00 11 22 \r\n"},
            {"a frame start too near the end to hold a length", {0x00, 0x7F, 0x01}, ""},
            {"no data", {}, ""},
        });
}

// 0x1E introduces a marker: 0x7F starts a host message, 0x7E a slave message and 0x7D a four-byte
// little-endian time stamp. In the first case 10 27 00 00 is 0x2710 = 10000 ms. Line breaks stand
// before a message and not after it, so the expected texts end without one.
TEST(PacketLogDecode, CcTalk)
{
    // The filter case runs through four slave messages after a host message. 05 and 07 are dropped
    // as first bytes, the third message starts with 01 and ends the filtering, and so 09 is kept
    // in the fourth. In a time stamp a doubled 0x1E counts as one byte: 1E 1E 00 80 without bit 31
    // is 0x1E1E = 7710.
    expectDecodes(
        PacketLogMode::CcTalk,
        {
            {"an exchange: the time stamp closes the slave line",
             {0x1E, 0x7F, 0x02, 0x00, 0x01, 0xFE, 0xFF, 0x1E, 0x7E, 0x01, 0x00, 0x02, 0x00, 0xFD,
              0x1E, 0x7D, 0x10, 0x27, 0x00, 0x00},
             kRule + "Host  -> 02 00 01 FE FF \r\nSlave -> 01 00 02 00 FD  time stamp 10000mS"},
            {"after a host message a first slave byte other than 0x01 is dropped",
             {0x1E, 0x7F, 0x02, 0x1E, 0x7E, 0x05, 0x01, 0x02},
             kRule + "Host  -> 02 \r\nSlave -> 01 02 "},
            {"the filter holds until a slave message starts with 0x01",
             {0x1E, 0x7F, 0x02, 0x1E, 0x7E, 0x05, 0x06, 0x1E, 0x7E, 0x07, 0x01, 0x1E, 0x7E, 0x01, 0x07, 0x1E, 0x7E,
              0x09},
             kRule + "Host  -> 02 \r\nSlave -> 06 \r\nSlave -> 01 \r\nSlave -> 01 07 \r\nSlave -> 09 "},
            {"with no host message before it a slave message keeps its first byte",
             {0x1E, 0x7E, 0x05, 0x06},
             "\r\nSlave -> 05 06 "},
            {"0x1E 0x1E is one data byte 0x1E", {0x1E, 0x7F, 0x02, 0x1E, 0x1E, 0x03}, kRule + "Host  -> 02 1E 03 "},
            {"0x1E and another byte: dropped, and the next byte is a marker again",
             {0x1E, 0x7F, 0x02, 0x1E, 0x55, 0x7E, 0x01},
             kRule + "Host  -> 02 \r\nSlave -> 01 "},
            {"escaped time-stamp bytes and bit 31",
             {0x1E, 0x7D, 0x1E, 0x1E, 0x1E, 0x1E, 0x00, 0x80},
             " time stamp 7710mS"},
            {"a time stamp cut off by the end of the data", {0x1E, 0x7F, 0x02, 0x1E, 0x7D, 0x10, 0x27}, kRule + "Host  -> 02 "},
            {"an escape cut off inside a time stamp", {0x1E, 0x7D, 0x10, 0x27, 0x00, 0x1E}, ""},
            {"an escape byte at the very end", {0x1E, 0x7F, 0x02, 0x1E}, kRule + "Host  -> 02 "},
            {"bytes before any marker", {0x05, 0x06}, "05 06 "},
        });
}

// The markers are those of ccTalk, but a time stamp is held back until the next slave message
// starts and then printed in front of it. That is why a time stamp recorded ahead of the host
// message still ends up after it in the text, and why the last value is repeated when no newer one
// came.
TEST(PacketLogDecode, Mdb)
{
    // Inside a time stamp the byte after 0x1E is taken as a value even when it is 0x7F, which
    // would otherwise start a host message. The bytes 1E 7F 00 FF give 0xFF007F1E, and without bit
    // 31 that is 2130738974. A time stamp that is cut off leaves no text.
    expectDecodes(
        PacketLogMode::Mdb,
        {
            {"the time stamp stands at the end of the host line, before the slave line",
             {0x1E, 0x7F, 0x33, 0x33, 0x1E, 0x7D, 0x05, 0x00, 0x00, 0x00, 0x1E, 0x7E, 0x00},
             kRule + "Host  -> 33 33  time stamp 5mS\r\nSlave -> 00 "},
            {"before the first time stamp there is no time text",
             {0x1E, 0x7F, 0x33, 0x1E, 0x7E, 0x00},
             kRule + "Host  -> 33 \r\nSlave -> 00 "},
            {"without a newer time stamp the last one is shown again",
             {0x1E, 0x7D, 0x05, 0x00, 0x00, 0x00, 0x1E, 0x7F, 0x33, 0x1E, 0x7E, 0x00, 0x1E, 0x7F, 0x34, 0x1E, 0x7E,
              0x01},
             kRule + "Host  -> 33  time stamp 5mS\r\nSlave -> 00 " + kRule + "Host  -> 34  time stamp 5mS\r\nSlave -> 01 "},
            {"escaped value bytes and bit 31",
             {0x1E, 0x7D, 0x1E, 0x1E, 0x1E, 0x7F, 0x00, 0xFF, 0x1E, 0x7E, 0x01},
             " time stamp 2130738974mS\r\nSlave -> 01 "},
            {"0x1E 0x1E in a message", {0x1E, 0x7F, 0x33, 0x1E, 0x1E}, kRule + "Host  -> 33 1E "},
            {"a time stamp cut off by the end of the data", {0x1E, 0x7F, 0x33, 0x1E, 0x7D, 0x05, 0x00}, kRule + "Host  -> 33 "},
            {"an escape cut off inside a time stamp", {0x1E, 0x7F, 0x33, 0x1E, 0x7D, 0x05, 0x00, 0x00, 0x1E}, kRule + "Host  -> 33 "},
        });
}

TEST(PacketLogDecode, Raw)
{
    // The marker values 0x7F and 0x1E are in the data to show that raw mode gives them no meaning.
    expectDecodes(PacketLogMode::Raw, {{"every byte", {0x00, 0x0A, 0x7F, 0x1E, 0xFF}, "00 0A 7F 1E FF "}, {"none", {}, ""}});
}

TEST(PacketLogDecode, DisplayTypesAndModeNames)
{
    // Types 1 to 3 have their own decoders. 0 and 5, on either side of the known types, fall back
    // to raw.
    const std::pair<int, PacketLogMode> types[] = {{1, PacketLogMode::Vlp}, {2, PacketLogMode::CcTalk}, {3, PacketLogMode::Mdb},
                                                   {4, PacketLogMode::Raw}, {0, PacketLogMode::Raw}, {5, PacketLogMode::Raw}};
    for (const auto& [type, mode] : types)
        EXPECT_EQ(packetLogMode(type), mode) << type;
    EXPECT_EQ(packetLogModeNamed("vlp"), PacketLogMode::Vlp);
    EXPECT_EQ(packetLogModeNamed("cct"), PacketLogMode::CcTalk);
    EXPECT_EQ(packetLogModeNamed("mdb"), PacketLogMode::Mdb);
    EXPECT_EQ(packetLogModeNamed("raw"), PacketLogMode::Raw);
    // Mode names must match in letter case, and an unknown name gives no mode instead of the raw
    // fallback used for numbers.
    EXPECT_EQ(packetLogModeNamed("VLP"), std::nullopt);
}

// Cuts the header block off a made card and returns the record bytes, which is what the decoder
// takes.
Bytes recorded(cardmaker::Protocol protocol, int records)
{
    const Bytes card = cardmaker::MakePacketLogCard({protocol, records});
    return Bytes(card.begin() + 1024, card.begin() + 1024 + records * 1024);
}

// A decode taken in pieces of any size gives the text of a decode in one go, even where a piece ends
// inside a frame, an escape or a time stamp.
TEST(PacketLogDecode, PiecesGiveTheWholeText)
{
    // Raw mode is fed the VLP recording, since it prints bytes of any kind.
    const std::pair<cardmaker::Protocol, PacketLogMode> kinds[] = {{cardmaker::Protocol::Vlp, PacketLogMode::Vlp},
                                                                  {cardmaker::Protocol::CcTalk, PacketLogMode::CcTalk},
                                                                  {cardmaker::Protocol::Mdb, PacketLogMode::Mdb},
                                                                  {cardmaker::Protocol::Vlp, PacketLogMode::Raw}};
    for (const auto& [protocol, mode] : kinds) {
        const Bytes data = recorded(protocol, 3);
        const std::string whole = decodePacketLog(data, mode);
        // If both texts were empty, the comparisons below would pass without proving anything.
        ASSERT_FALSE(whole.empty());
        // A budget of 1 gives the decoder the most chances to stop inside a frame, an escape or a
        // time stamp. 1000 spans many frames at once.
        for (const std::size_t budget : {std::size_t{1}, std::size_t{7}, std::size_t{1000}}) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(mode) << " in pieces of " << budget);
            // One decoder serves all the pieces, because it must remember its place and state
            // between calls. The pieces collect in the same string.
            PacketLogDecoder decoder(data, mode);
            std::string text;
            std::size_t calls = 0;
            while (decoder.decodeSome(text, budget))
                ++calls;
            EXPECT_EQ(text, whole);
            EXPECT_TRUE(decoder.finished());
            // The call that returned false is not counted in the loop, hence calls + 1. The
            // longest VLP frame is 255 + 5 = 260 bytes, which a piece may run over its budget. For
            // 3072 bytes and a budget of 1 this asks for at least 3072 / 261 = 11 calls.
            EXPECT_GE(calls + 1, data.size() / (budget + 260)); // no piece swallowed more than a frame's worth
        }
    }
}

// Returns the lines that end in CR LF. An unfinished last line is dropped without notice.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(kCrLf, from)) != std::string::npos; from = at + 2)
        lines.push_back(text.substr(from, at - from));
    return lines;
}

std::uint32_t timeStampOf(const std::string& line)
{
    const std::size_t at = line.find("time stamp ");
    // 11 is the length of "time stamp ", and std::stoul stops at the "mS" after the digits. The
    // line must contain that text, which the caller asserts first.
    return static_cast<std::uint32_t>(std::stoul(line.substr(at + 11)));
}

// Card-maker VLP traffic is command and reply in turn, the replies' time stamps rising.
TEST(PacketLogDecode, VlpTrafficAlternatesHostAndSlave)
{
    const std::vector<std::string> lines = linesOf(decodePacketLog(recorded(cardmaker::Protocol::Vlp, 2), PacketLogMode::Vlp));
    // Thirty lines are ten exchanges of three lines, so the loop below cannot pass by having
    // nothing to check.
    ASSERT_GE(lines.size(), 30u);
    std::uint32_t last = 0;
    // Steps through host line, slave line and time-stamp line. An incomplete group at the end,
    // where the recording stops, is not checked.
    for (std::size_t i = 0; i + 2 < lines.size(); i += 3) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(lines[i].starts_with("Host  -> 7F ")) << lines[i];
        ASSERT_TRUE(lines[i + 1].starts_with("Slave -> 7F ")) << lines[i + 1];
        ASSERT_TRUE(lines[i + 2].starts_with(kVlpTime)) << lines[i + 2];
        const std::uint32_t stamp = timeStampOf(lines[i + 2]);
        // Strictly rising, and as last starts at 0 the first time stamp must be above 0 too.
        EXPECT_GT(stamp, last);
        last = stamp;
    }
}

} // namespace
} // namespace cw
