/*
 * Checks how log records are counted into the four transaction tables: overall counters, notes in,
 * notes out and rejects. Each test builds a small record set, asks for the tables of one group or
 * of "Show All", and compares whole lists, so the order of rows counts as well as their numbers.
 * The note tables are split by dataset, each with a bold heading and a blank row at its end, while
 * the reject table is one plain list.
 */
#include "reports/transaction_stats.h"

#include "reports/views/log_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace cw {
namespace {

using test::makeSet;
using test::RecordFields;
using ::testing::ElementsAre;

// Rows as "text=quantity", "*" marking bold, so a whole list compares in one line.
std::vector<std::string> shown(const std::vector<ReportRow>& rows)
{
    std::vector<std::string> out;
    for (const ReportRow& row : rows)
        out.push_back((row.bold ? "*" : "") + row.text + "=" + row.value);
    return out;
}

// Returns the cell as shown, so a counter of zero gives an empty string. An unknown key gives one
// too, but also fails the test, so a misspelt key cannot pass as zero.
std::string counter(const TransactionTables& t, const std::string& key)
{
    for (const ReportRow& row : t.overall)
        if (row.key == key)
            return row.value;
    ADD_FAILURE() << "no row " << key;
    return {};
}

TEST(TransactionStats, AllCountersShownEmptyWhenZero)
{
    // The single record of type 9 counts as Power Reset. The other 22 rows must be there all the
    // same, with an empty value and not "0".
    const TransactionTables t = transactionTables(makeSet({{.type = 9}}), "Show All");
    ASSERT_EQ(t.overall.size(), 23u);
    EXPECT_EQ(t.overall.front().text, "Note Accepts");
    EXPECT_EQ(t.overall[14].text, "Tickets printed");
    EXPECT_EQ(t.overall.back().text, "Unknown Records");
    for (const ReportRow& row : t.overall)
        EXPECT_EQ(row.value, row.key == "Power Reset" ? "1" : "") << row.key;
}

TEST(TransactionStats, RecordTypesPickTheirCounter)
{
    // Several types may share a counter, as 255 and 118 do. Types without a counter of their own
    // go to Unknown Records, but those with nullptr must not be counted even there.
    struct {
        std::uint8_t type;
        const char* key; // nullptr: counts nowhere
    } const cases[] = {
        {255, "Accepts"}, {118, "Accepts"}, {253, "Fraud Detects"}, {0, "Rejects"}, {1, "Host Rejects"},
        {254, "Valid Bar Code"}, {84, "Path Calibrations"}, {121, "Tickets printed"}, {85, "Data Card Insert"},
        {88, "Unknown Records"}, {102, "Unknown Records"}, {125, "Unknown Records"}, {200, "Unknown Records"},
        {120, nullptr}, {116, nullptr}, {87, nullptr}, {111, nullptr},
    };
    for (const auto& c : cases) {
        // Converted to int so that a failure names the type as a number and not as a character.
        SCOPED_TRACE(int{c.type});
        const TransactionTables t = transactionTables(makeSet({{.type = c.type, .eventCode = 2}}), "Show All");
        // Adding up all the rows also catches a record that is counted in a second place, which a
        // look at its own counter would miss.
        int counted = 0;
        for (const ReportRow& row : t.overall)
            counted += row.value.empty() ? 0 : std::stoi(row.value);
        EXPECT_EQ(counted, c.key ? 1 : 0);
        if (c.key) {
            EXPECT_EQ(counter(t, c.key), "1");
        }
    }
}

TEST(TransactionStats, NotesInByValue)
{
    // Types 255 and 118 both count as notes in, so channel 2 comes to EUR 5 = 2 and channel 5 to
    // EUR 20 = 1. The type 9 record between them adds no row.
    const LogRecordSet set = makeSet({{.type = 255, .eventCode = 2}, {.type = 9}, {.type = 255, .eventCode = 5},
                                      {.type = 118, .eventCode = 2}});
    const TransactionTables t = transactionTables(set, "Show All");
    EXPECT_THAT(shown(t.notesIn), ElementsAre("*Dataset EUR01002=", "EUR 5=2", "EUR 20=1", "="));
    EXPECT_EQ(t.notesIn.front().key, "EUR01002");
    EXPECT_EQ(t.notesIn[1].key, "EUR 5");
    EXPECT_EQ(t.notesIn.back().key, "");
}

TEST(TransactionStats, ChannelTextsWithoutAChannelValue)
{
    // Multiplier 0 names the channel; so does a channel number that has no value entry.
    const LogRecordSet set = makeSet({{.type = 255, .eventCode = 2, .multiplier = 0},
                                      {.type = 255, .eventCode = 5, .multiplier = 0},
                                      {.type = 253, .eventCode = 3, .multiplier = 0},
                                      {.type = 255, .eventCode = 0, .multiplier = 1},
                                      {.type = 253, .eventCode = 17, .multiplier = 1}});
    // Fraud rows come after the credit rows, although the fraud on channel 3 stands before the
    // credit on channel 0 in the log. Within each kind the rows keep the order of the records: 2,
    // 5, 0 and then 3, 17.
    EXPECT_THAT(shown(transactionTables(set, "Show All").notesIn),
                ElementsAre("*Dataset EUR01002=", "Channel 2=1", "Channel 5=1", "Channel 0=1", "Fraud Channel 3=1",
                            "Fraud Channel 17=1", "="));
}

TEST(TransactionStats, MultiplierScalesValuesAndFraudsFollowCredits)
{
    // Channel 5 has the value 20, and 20 * 100 gives EUR 2000. The fraud is logged first but must
    // still be listed below the credit.
    const LogRecordSet set = makeSet({{.type = 253, .eventCode = 5, .multiplier = 100},
                                      {.type = 255, .eventCode = 5, .multiplier = 100}});
    EXPECT_THAT(shown(transactionTables(set, "Show All").notesIn),
                ElementsAre("*Dataset EUR01002=", "EUR 2000=1", "Fraud EUR 2000=1", "="));
}

TEST(TransactionStats, DatasetsWithTheSameUnitShareValueRows)
{
    // Rows are matched by their text, so the EUR 20 of the second dataset is added to the row
    // under the first: 2 there, and a heading with no rows of its own for EUR01003.
    const LogRecordSet set = makeSet({{.type = 255, .eventCode = 5}, {.type = 255, .eventCode = 5,
                                                                       .dataset = "EUR01003"}});
    EXPECT_THAT(shown(transactionTables(set, "Show All").notesIn),
                ElementsAre("*Dataset EUR01002=", "EUR 20=2", "=", "*Dataset EUR01003=", "="));
}

TEST(TransactionStats, NotesOutListPayoutsOnlyButEveryDataset)
{
    // The GBP dataset has a credit but no payout, and still gets its heading here. Type 118 is a
    // note in, so it leaves the payouts at 2 and brings Accepts to 2 together with the type 255
    // record.
    const LogRecordSet set = makeSet({{.type = 255, .eventCode = 2, .dataset = "GBP01001"},
                                      {.type = 116, .eventCode = 3},
                                      {.type = 116, .eventCode = 3},
                                      {.type = 118, .eventCode = 3}});
    const TransactionTables t = transactionTables(set, "Show All");
    EXPECT_THAT(shown(t.notesOut), ElementsAre("*Dataset GBP01001=", "=", "*Dataset EUR01002=", "EUR 10=2", "="));
    EXPECT_EQ(counter(t, "Accepts"), "2");
}

TEST(TransactionStats, RejectReasonsThenHostRejects)
{
    // The host reject is logged first but listed last, with the value of channel 3. Type 102 also
    // has code 1 but is no reject, so LENGTH_FAIL stays at 2; code 99 has no name and gets the
    // common text.
    const LogRecordSet set = makeSet({{.type = 1, .eventCode = 3},
                                      {.type = 0, .eventCode = 1},
                                      {.type = 0, .eventCode = 13},
                                      {.type = 102, .eventCode = 1},
                                      {.type = 0, .eventCode = 1},
                                      {.type = 0, .eventCode = 99}});
    const TransactionTables t = transactionTables(set, "Show All");
    EXPECT_THAT(shown(t.rejects), ElementsAre("LENGTH_FAIL=2", "SLOW_MECH=1", "Unknown reject code=1",
                                              "HOST_REJECT 10 EUR=1"));
    EXPECT_EQ(t.rejects.back().key, "HOST_REJECT 10 EUR");
}

TEST(TransactionStats, GroupFiltersEveryList)
{
    // The GBP dataset occurs only in a record of 5001, so the lists for 7002 must not even show
    // its heading.
    const LogRecordSet set = makeSet({{.type = 255, .eventCode = 2, .serial = 5001},
                                      {.type = 0, .eventCode = 1, .serial = 5001, .dataset = "GBP01001"},
                                      {.type = 255, .eventCode = 5, .serial = 7002},
                                      {.type = 116, .eventCode = 5, .serial = 7002}});
    const TransactionTables t = transactionTables(set, "7002");
    EXPECT_EQ(counter(t, "Accepts"), "1");
    EXPECT_EQ(counter(t, "Rejects"), "");
    EXPECT_THAT(shown(t.notesIn), ElementsAre("*Dataset EUR01002=", "EUR 20=1", "="));
    EXPECT_THAT(shown(t.notesOut), ElementsAre("*Dataset EUR01002=", "EUR 20=1", "="));
    EXPECT_TRUE(t.rejects.empty());

    // An empty group matches no record: the three lists are empty, but the overall table keeps its
    // 23 rows.
    const TransactionTables none = transactionTables(set, "");
    EXPECT_EQ(none.overall.size(), 23u);
    EXPECT_TRUE(none.notesIn.empty() && none.notesOut.empty() && none.rejects.empty());
}

TEST(TransactionStats, BlankRecordsCountNowhere)
{
    LogRecordSet set = makeSet({{.type = 255, .eventCode = 2}});
    set.records.push_back(test::blankRecord());
    set.records.push_back(test::blankRecord());
    // A blank record's serial number reads 0, so group "0" is the one that might pick it up; it
    // must count nothing. "Show All" counts just the one credit.
    for (const std::string group : {"Show All", "0"}) {
        const TransactionTables t = transactionTables(set, group);
        int counted = 0;
        for (const ReportRow& row : t.overall)
            counted += row.value.empty() ? 0 : std::stoi(row.value);
        EXPECT_EQ(counted, group == "0" ? 0 : 1);
        // Blank records must not open a dataset section of their own either.
        for (const ReportRow& row : t.notesIn)
            EXPECT_EQ(row.text.find("N/A"), std::string::npos);
    }
}

} // namespace
} // namespace cw
