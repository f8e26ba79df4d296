// The byte codec: field widths and byte order, reads past the end, writes that do not fit, fixed-width
// text with its pad, and the two single-byte character sets.
#include "base/bytes.h"
#include "base/csv.h"

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <vector>

namespace cw {
namespace {

TEST(Bytes, ReadsFieldsInEitherOrderAndZeroPastTheEnd)
{
    const std::vector<std::uint8_t> b{0x12, 0x34, 0x56, 0x78, 0x9A};
    // Each row is read in both byte orders. Three bytes from offset 1 are 34 56 78, which is
    // 0x785634 little-endian and 0x345678 big-endian. A field running past the end keeps its full
    // width, so the missing bytes are the high ones in the first order and the low ones in the
    // second.
    const struct {
        std::size_t at;
        int width;
        std::uint32_t little, big;
    } cases[] = {
        {0, 1, 0x12, 0x12},
        {0, 2, 0x3412, 0x1234},
        {1, 3, 0x785634, 0x345678},
        {0, 4, 0x78563412, 0x12345678},
        {3, 4, 0x00009A78, 0x789A0000}, // the two bytes past the end read as 0
        {9, 2, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readLittleEndian(b, c.at, c.width), c.little) << c.at << "/" << c.width;
        EXPECT_EQ(readBigEndian(b, c.at, c.width), c.big) << c.at << "/" << c.width;
    }
}

TEST(Bytes, WritesRoundTripAndRefuseFieldsThatDoNotFit)
{
    std::vector<std::uint8_t> b(6, 0xEE);
    writeLittleEndian(b, 1, 0xA1B2C3D4, 4);
    EXPECT_EQ(b, (std::vector<std::uint8_t>{0xEE, 0xD4, 0xC3, 0xB2, 0xA1, 0xEE}));
    // Offset 4 plus width 2 is exactly the size of 6, the last place where such a field fits.
    writeBigEndian(b, 4, 0x0102, 2);
    EXPECT_EQ(b, (std::vector<std::uint8_t>{0xEE, 0xD4, 0xC3, 0xB2, 0x01, 0x02}));
    EXPECT_EQ(readLittleEndian(b, 1, 3), 0xB2C3D4u);
    writeLittleEndian(b, 0, static_cast<std::uint32_t>(-2), 2); // two's complement
    EXPECT_EQ(readLittleEndian(b, 0, 2), 0xFFFEu);
    // Bytes 5 and 6 are asked for and only 5 exists. The range must be checked before the first
    // byte is stored, or b[5] would no longer hold 0x02 below.
    EXPECT_THROW(writeLittleEndian(b, 5, 1, 2), std::out_of_range);
    EXPECT_THROW(writeBigEndian(b, 7, 1, 1), std::out_of_range);
    EXPECT_THROW(writeText(b, 4, "abc", 3, ' '), std::out_of_range);
    EXPECT_EQ(b[5], 0x02) << "a refused write changes nothing";

    std::vector<std::uint8_t> grown{9};
    appendLittleEndian(grown, 0x0304, 2);
    appendBigEndian(grown, 0x0506, 2);
    EXPECT_EQ(grown, (std::vector<std::uint8_t>{9, 0x04, 0x03, 0x05, 0x06}));
}

TEST(Bytes, FixedWidthTextIsCutOrPaddedAndReadBack)
{
    std::array<std::uint8_t, 8> b{};
    b.fill('x');
    writeText(b, 1, "ab", 4, ' ');
    EXPECT_EQ(readText(b, 0, 6), "xab  x");
    // Only three characters fit, so "abc" is written with no terminator or pad. The blank after it
    // is left from the first write.
    writeText(b, 1, "abcdefg", 3, 0);
    EXPECT_EQ(readText(b, 0, 8), std::string("xabc xxx"));
    writeText(b, 4, "", 2, 0);
    EXPECT_EQ(readText(b, 3, 4), std::string("c\0\0x", 4)) << "zero bytes are kept";
    EXPECT_EQ(readTextToNul(b, 1, 6), "abc");
    EXPECT_EQ(readText(b, 6, 4), std::string("xx\0\0", 4)) << "past the end reads as zero bytes";
}

TEST(Bytes, SingleByteTextToUnicode)
{
    // A card's bytes are ISO 8859-1; a dataset's names Windows-1252, whose 0x80..0x9F differ.
    EXPECT_EQ(cardTextUtf8("Caf\xE9 \x80"), "Caf\xC3\xA9 \xC2\x80");
    EXPECT_EQ(AnsiToUtf8("Caf\xE9 \x80\x81"), "Caf\xC3\xA9 \xE2\x82\xAC\xC2\x81");
    // The input is UTF-8, so C2 81 is one character and is shown by its code, 81. The literal is
    // split because the letter b would otherwise be read as part of the hex escape.
    EXPECT_EQ(EscapeControls("a\x1B" "b\xC2\x81"), "a\\x1Bb\\x81");
    std::string out;
    appendUtf8(out, U'\U0001F600');
    EXPECT_EQ(out, "\xF0\x9F\x98\x80");
}

// A comma, a quote, a line feed or a carriage return causes quoting, and inner quotes are doubled.
// Blanks at the ends do not.
TEST(Csv, QuotesOnlyCellsThatWouldSplitOrShift)
{
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},          {"", ""},
        {"a,b", "\"a,b\""},          {"say \"x\"", "\"say \"\"x\"\"\""},
        {"two\nlines", "\"two\nlines\""}, {"cr\r", "\"cr\r\""},
        {" spaced ", " spaced "},
    };
    for (const auto& [text, cell] : cases)
        EXPECT_EQ(csvField(text), cell) << text;
}

} // namespace
} // namespace cw
