/*
 * Tests loading a CRC table from a text file and stepping a CRC register through it. The shipped
 * table is checked against known CRC values and also serves as raw material: its lines are read,
 * altered, joined again and written to a temporary folder, and the loader must accept or refuse
 * the result. Refusals are checked by the reason they give as well as by the absent table.
 */
#include "cards/crc_table.h"
#include "station/paths.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sys/stat.h>
#include <vector>

namespace cw {
namespace {

std::filesystem::path shippedTable()
{
    return test::sourceDir() / "cardwright/data/tables.crc";
}

void writeText(const std::filesystem::path& path, const std::string& text)
{
    // The temporary stream closes at the end of the statement, so the text is on file before a
    // test loads it; earlier content is replaced.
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
    // Each entry takes two bytes, high byte first, so entry 1 sits at indexes 2 and 3. Entry 3 is
    // the XOR of entries 1 and 2: 0x8005 ^ 0x800F = 0x000A.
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
    CrcTable table{};
    table[2] = 0x80;
    table[3] = 0x05;
    CrcRegister reg;
    // A fresh register holds 0xFFFF, so 0xFF ^ 0xFE selects entry 1, and the low byte moved up
    // gives 0xFF00 ^ 0x8005 = 0x7F05. All other entries are zero, so a wrong index would show.
    CrcStep(table, reg, 0xFE);
    EXPECT_EQ(reg.value, 0x7F05);
    EXPECT_EQ(reg.high(), 0x7F);
    EXPECT_EQ(reg.low(), 0x05);
}

// Yields an empty list if the file cannot be opened, so callers assert 512 lines before they index
// into it.
std::vector<std::string> shippedLines()
{
    std::ifstream in(shippedTable());
    std::vector<std::string> result;
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

std::string joinedLines(const std::vector<std::string>& table, const std::string& end = "\n")
{
    std::string text;
    for (const std::string& line : table)
        text += line + end;
    return text;
}

TEST(CrcTable, AcceptsWindowsLineEndsAndLowerCase)
{
    std::vector<std::string> table = shippedLines();
    ASSERT_EQ(table.size(), 512u);
    for (std::string& line : table)
        for (char& c : line)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Only case and line ends differ from the shipped file, so both must load to the same table.
    test::TempFolder folder;
    writeText(folder / "t.crc", joinedLines(table, "\r\n"));
    const CrcTableLoad load = LoadCrcTable(folder / "t.crc");
    ASSERT_TRUE(load.table) << load.error;
    EXPECT_EQ(*load.table, *LoadCrcTable(shippedTable()).table);
}

// Every entry is the XOR of the entries of its bits; a table where one does not fit would give cards wrong
// CRCs, so it is refused wherever it is loaded, naming the entry.
TEST(CrcTable, ATableWhoseEntriesDoNotFitIsRefused)
{
    std::vector<std::string> table = shippedLines();
    ASSERT_EQ(table.size(), 512u);
    // Changes the low byte of entry 77, which is 64 + 8 + 4 + 1. As it is not a single-bit entry,
    // no other entry is derived from it and the error can name 77 itself.
    table[2 * 77 + 1] = table[2 * 77 + 1] == "00" ? "01" : "00";
    test::TempFolder folder;
    writeText(folder / "t.crc", joinedLines(table));
    const CrcTableLoad load = LoadCrcTable(folder / "t.crc");
    EXPECT_FALSE(load.table);
    EXPECT_NE(load.error.find((folder / "t.crc").string()), std::string::npos) << load.error;
    EXPECT_NE(load.error.find("damaged: entry 77"), std::string::npos) << load.error;
    // A table of equal lines is well formed but no CRC table either.
    writeText(folder / "t.crc", lines(512, "ff"));
    // With 0xFFFF everywhere, entry 3 would have to be 0xFFFF ^ 0xFFFF = 0.
    EXPECT_FALSE(LoadCrcTable(folder / "t.crc").table);
}

// A folder or FIFO in the table's place is refused at once rather than read (a FIFO would block start-up).
TEST(CrcTable, OnlyARegularFileIsRead)
{
    test::TempFolder folder;
    std::filesystem::create_directory(folder / "dir.crc");
    ASSERT_EQ(::mkfifo((folder / "fifo.crc").c_str(), 0600), 0);
    for (const char* name : {"dir.crc", "fifo.crc"}) {
        const CrcTableLoad load = LoadCrcTable(folder / name);
        EXPECT_FALSE(load.table) << name;
        EXPECT_NE(load.error.find((folder / name).string() + " is not a regular file"), std::string::npos)
            << load.error;
    }
}

TEST(CrcTable, MalformedTablesAreRefusedWithAReason)
{
    // Apart from the first, each text has exactly 512 lines, so the bad line is its only fault and
    // not the count. The value 100 is hexadecimal, 256, the smallest that no longer fits a byte.
    // Reasons count lines from 1, so the line after 100 good ones is 101.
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
    // An absent file is reported in its own words, apart from the malformed ones.
    const CrcTableLoad missing = LoadCrcTable(folder / "absent.crc");
    EXPECT_FALSE(missing.table);
    EXPECT_NE(missing.error.find("missing"), std::string::npos);
}

} // namespace
} // namespace cw
