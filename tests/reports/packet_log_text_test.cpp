// The host-only and slave-only views of packet-log text, and the rows a text view is given.
#include "reports/packet_log_text.h"

#include <gtest/gtest.h>

#include <string>

namespace cw {
namespace {

// Names no side itself: the cases below keep it with a slave line before it, and drop it when a
// host line comes before.
const std::string kStamp = std::string(53, '-') + "time stamp 12mS\r\n";
const std::string kRule = std::string(104, '-') + "\r\n";

TEST(PacketLogLinesTest, EachSideKeepsItsOwnLines)
{
    const std::string vlp = "Host  -> 7F 01 \r\nSlave -> 7F 02 \r\n" + kStamp + "Host  -> 7F 03 \r\n" +
                            "Slave -> 7F 04 \r\n" + kStamp;
    const std::string cct = "\r\n" + kRule + "Host  -> 02 \r\nSlave -> 01 00  time stamp 5mS\r\n" + kRule + "Host  -> 03 ";
    const struct {
        const char* name;
        std::string text;
        PacketLogLines which;
        std::string shown;
    } cases[] = {
        {"VLP host", vlp, PacketLogLines::Host, "Host  -> 7F 01 \r\nHost  -> 7F 03 \r\n"},
        {"VLP slave keeps its time-stamp lines", vlp, PacketLogLines::Slave,
         "Slave -> 7F 02 \r\n" + kStamp + "Slave -> 7F 04 \r\n" + kStamp},
        {"VLP all", vlp, PacketLogLines::All, vlp},
        {"ccTalk host: no rules, no empty lines, the last line without its line end", cct, PacketLogLines::Host,
         "Host  -> 02 \r\nHost  -> 03 "},
        {"ccTalk slave", cct, PacketLogLines::Slave, "Slave -> 01 00  time stamp 5mS\r\n"},
        {"a time-stamp line after a host line belongs to no side", "Host  -> 7F \r\n" + kStamp,
         PacketLogLines::Slave, ""},
        {"raw text has no sides", "00 7F 1E ", PacketLogLines::Host, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(packetLogLines(c.text, c.which), c.shown);
    }
}

// Feeds the text in pieces through one PacketLogRows, whose state has to last from one add to the
// next. Nothing is called after the last piece, so an unfinished last row must already be in out.
// pieceSize must not be zero, or the loop would not advance.
std::string rowsOf(const std::string& text, std::size_t limit, std::size_t pieceSize)
{
    PacketLogRows rows(limit);
    std::string out;
    for (std::size_t from = 0; from < text.size(); from += pieceSize)
        rows.add(std::string_view(text).substr(from, pieceSize), out);
    return out;
}

TEST(PacketLogRowsTest, LinesBecomeRowsOfBoundedLength)
{
    // With limit 6, "AA BB " is exactly six characters, so the row ends after its space. The 100
    // dashes offer no space: the first row takes 4 + kRowSlack of them and the rest must fit in
    // one more row, so this expectation needs a kRowSlack from 46 to 95.
    const struct {
        const char* name;
        std::string text;
        std::size_t limit;
        std::string rows;
    } cases[] = {
        {"CR LF becomes LF", "Host  -> 7F \r\nSlave -> 7F \r\n", 100, "Host  -> 7F \nSlave -> 7F \n"},
        {"a long line breaks after the hex group that reaches the limit", "AA BB CC DD EE\r\nFF", 6,
         "AA BB \nCC DD \nEE\nFF"},
        {"no empty row where a line ends right at the limit", "AA BB \r\nCC", 6, "AA BB \nCC"},
        {"a line without spaces is cut after the slack", std::string(100, '-'), 4,
         std::string(4 + PacketLogRows::kRowSlack, '-') + "\n" + std::string(100 - 4 - PacketLogRows::kRowSlack, '-')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Single bytes split each CR LF, and pieces of five cut "AA BB " just before the space
        // where the row breaks; the rows must come out the same.
        for (const std::size_t piece : {std::size_t{1}, std::size_t{5}, c.text.size()})
            EXPECT_EQ(rowsOf(c.text, c.limit, piece), c.rows) << "in pieces of " << piece;
    }
}

} // namespace
} // namespace cw
