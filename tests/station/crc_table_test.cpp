/*
 * Checks the loading of the CRC table from a text file and the step that feeds one byte through
 * it. The file has 512 lines, each a hexadecimal byte; a pair of bytes, high then low, forms one
 * of 256 entries. A load gives either a table or an error text that says which line is wrong.
 */
#include "station/crc_table.h"
#include "station/paths.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace cw {
namespace {

std::filesystem::path shippedTable()
{
    return test::sourceDir() / "cardwright/data/tables.crc";
}

void writeText(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path) << text;
}

std::string lines(int count, const std::string& line)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += line + "\n";
    return text;
}

TEST(CrcTable, ShippedTableIsCrc16ForPolynomial8005)
{
    const CrcTableLoad load = LoadCrcTable(shippedTable());
    ASSERT_TRUE(load.table) << load.error;
    const CrcTable& t = *load.table;
    // Entry i is at bytes 2i and 2i + 1, so these are entries 1, 2 and 3.
    EXPECT_EQ(t[2] * 256 + t[3], 0x8005);
    EXPECT_EQ(t[4] * 256 + t[5], 0x800F);
    EXPECT_EQ(t[6] * 256 + t[7], 0x000A);
    // CRC-16/CMS check value over "123456789".
    CrcRegister reg;
    for (char c : std::string("123456789"))
        CrcStep(t, reg, static_cast<uint8_t>(c));
    EXPECT_EQ(reg.value, 0xAEE7);
}

TEST(CrcTable, StepUsesTheTableAsGiven)
{
    // Only entry 1 is set. The register starts at 0xFFFF, so byte 0xFE selects 0xFF ^ 0xFE = 1,
    // and 0xFF00 ^ 0x8005 gives 0x7F05. A wrong index would give 0xFF00.
    CrcTable table{};
    table[2] = 0x80;
    table[3] = 0x05;
    CrcRegister reg;
    CrcStep(table, reg, 0xFE);
    EXPECT_EQ(reg.value, 0x7F05);
    EXPECT_EQ(reg.high(), 0x7F);
    EXPECT_EQ(reg.low(), 0x05);
}

TEST(CrcTable, AcceptsWindowsLineEndsAndLowerCase)
{
    test::TempFolder folder;
    writeText(folder / "t.crc", lines(512, "ff\r"));
    const CrcTableLoad load = LoadCrcTable(folder / "t.crc");
    ASSERT_TRUE(load.table) << load.error;
    EXPECT_EQ((*load.table)[511], 0xFF);
}

TEST(CrcTable, MalformedTablesAreRefusedWithAReason)
{
    // Apart from the first, each text has exactly 512 lines, so the named line is its one defect.
    // The value 100 is hexadecimal, 256, and just too large for a byte.
    const struct {
        std::string text;
        std::string reason;
    } cases[] = {
        {lines(511, "00"), "511 lines"},
        {lines(100, "00") + "100\n" + lines(411, "00"), "line 101 holds a value above 255"},
        {lines(3, "00") + "0x12\n" + lines(508, "00"), "line 4 is not hexadecimal"},
        {lines(7, "00") + "\n" + lines(504, "00"), "line 8 is empty"},
    };
    test::TempFolder folder;
    for (const auto& c : cases) {
        writeText(folder / "t.crc", c.text);
        const CrcTableLoad load = LoadCrcTable(folder / "t.crc");
        EXPECT_FALSE(load.table);
        EXPECT_NE(load.error.find(c.reason), std::string::npos) << load.error;
    }
    const CrcTableLoad missing = LoadCrcTable(folder / "absent.crc");
    EXPECT_FALSE(missing.table);
    EXPECT_NE(missing.error.find("missing"), std::string::npos);
}

} // namespace
} // namespace cw
