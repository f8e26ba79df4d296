/*
 * Decodes hand-made blocks into log records and compares the resulting CSV text and list cells
 * with exact strings. The helper threeRecords supplies a credit, a power-up and a blank record to
 * the first two tests, while the last two decode a single record with awkward bytes in its text
 * fields. Padding spaces, line breaks and NUL bytes are expected to reach the CSV unchanged.
 */
#include "reports/log_csv.h"

#include "support/block_builder.h"

#include <gtest/gtest.h>

namespace cw {
namespace {

using test::logBlock;

// Splits at CR LF without regard to quotes, so a quoted cell that holds CR LF would be cut in two.
// Use it where no cell does.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        out.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "every line ends with CR LF, the last one too";
    return out;
}

LogRecordSet threeRecords()
{
    LogRecordSet set;
    set.records.resize(3);
    test::BlockBuilder note = logBlock(255, 2, 258);
    // Event code 2 picks channel 2, whose value is byte 69: 5 times the multiplier 100 gives the
    // 500 EUR of the first row.
    note.at(64, {0, 0, 100}).at(69, {5}).at(37, {200}).le32(0, 513);
    decodeLogRecord(note.bytes(), set.records[0], set);
    decodeLogRecord(logBlock(9, 0).at(37, {5}).bytes(), set.records[1], set);
    decodeLogRecord(logBlock(0, 0).at(8, {0xFF, 0xFF, 0xFF, 0xFF}).bytes(), set.records[2], set);
    rebuildLogSummary(set);
    return set;
}

TEST(LogCsvText, HeaderLineRowsAndCells)
{
    const std::vector<std::string> text = lines(logCsvText(threeRecords()));
    ASSERT_EQ(text.size(), 4u);
    EXPECT_EQ(text[0], "Record No,Time Index,Serial No,Firmware,Dataset,Interface,Log Type,Record Data,Dip");
    EXPECT_EQ(text[1], "0,513,258,TK70 FW 4.10.002,EUR01002,SSP  ,CASH_CREDIT_TRANSACTION,500 EUR,C8");
    EXPECT_EQ(text[2], "1,100,1234,TK70 FW 4.10.002,EUR01002,SSP  ,POWER_UP,,5");
    EXPECT_EQ(text[3], "2,0,0,N/A,N/A,N/A,Blank Record,N/A,0");
}

TEST(LogCsvText, ListRowsAndKeys)
{
    const LogRecordSet set = threeRecords();
    const LogListRow row = logListRow(set, 1);
    EXPECT_EQ(row[0], "1");
    EXPECT_EQ(row[6], "POWER_UP");
    EXPECT_EQ(logListRowKey(0), "NRC0");
    EXPECT_EQ(logListRowKey(12), "NRC12");
    EXPECT_STREQ(kLogListColumns[6].header, "Log Type");
    EXPECT_EQ(kLogListColumns[6].widthTwips, 2800);
    // Capital hexadecimal without padding: 10 gives A, not 0A.
    for (const auto& [dip, text] : {std::pair{0, "0"}, {5, "5"}, {10, "A"}, {16, "10"}, {200, "C8"}, {255, "FF"}})
        EXPECT_EQ(dipSwitchText(std::uint8_t(dip)), text);
}

TEST(LogCsvText, CellsThatWouldShiftColumnsAreQuoted)
{
    LogRecordSet set;
    set.records.resize(1);
    test::BlockBuilder b = logBlock(9, 0);
    b.text(8, "FW,1 \"beta\"     ").text(24, "EU\r\nR010").text(32, "a\nbcd");
    decodeLogRecord(b.bytes(), set.records[0], set);
    const std::string csv = logCsvText(set);
    // The first CR LF ends the header. The rest is kept whole because the dataset cell holds a CR
    // LF of its own.
    const std::string row = csv.substr(csv.find("\r\n") + 2);
    EXPECT_EQ(row, "0,100,1234,\"FW,1 \"\"beta\"\"     \",\"EU\r\nR010\",\"a\nbcd\",POWER_UP,,0\r\n");
}

TEST(LogCsvText, NulBytesStayAsTheListShowsThem)
{
    LogRecordSet set;
    set.records.resize(1);
    decodeLogRecord(logBlock(9, 0).text(8, std::string(16, '\0')).bytes(), set.records[0], set);
    const std::string csv = logCsvText(set);
    EXPECT_NE(csv.find("," + std::string(16, '\0') + ","), std::string::npos);
}

} // namespace
} // namespace cw
