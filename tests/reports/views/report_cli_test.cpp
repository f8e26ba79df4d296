// Runs the report commands of cardwright-cli on raw record files built here.
#include "reports/views/report_cli_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace cw {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using test::BlockBuilder;
using test::ReportCli;

// A type 255 record whose five bytes at 68 are the values of channels 1 to 5. Channel 2 therefore
// reads as EUR 5 and channel 5 as EUR 20, which is what the lists below expect.
BlockBuilder credit(std::uint32_t serial, std::uint8_t channel)
{
    BlockBuilder b = test::logBlock(255, channel, serial);
    b.at(64, {0, 0, 1}).at(68, {1, 5, 10, 0, 20});
    return b;
}

TEST_F(ReportCli, TransactionsPrintsFourListsForTheGroup)
{
    // The two credits on channel 2 make "EUR 5 2" and the one on channel 5 makes "EUR 20 1", so
    // Note Accepts is 3. The type 0 record with code 13 becomes SLOW_MECH, and the type 1 record
    // on channel 5 becomes HOST_REJECT 20 EUR.
    const std::string file =
        write("log.nrc", {credit(5001, 2), credit(5001, 2), test::logBlock(0, 13, 5001), credit(7002, 5),
                          test::logBlock(1, 5, 7002).at(64, {0, 0, 1}).at(68, {1, 5, 10, 0, 20})});
    ASSERT_EQ(run("transactions " + file), 0) << err;
    EXPECT_THAT(out, HasSubstr("[Overall Stats: Item, Number]\nNote Accepts         3\nFraud Detects\n"));
    EXPECT_THAT(out, HasSubstr("[Cash Transactions: Note-In, Quantity]\nDataset EUR01002\nEUR 5             2\n"
                               "EUR 20            1\n\n\n[Cash Transactions: Note-Out, Quantity]\n"
                               "Dataset EUR01002\n\n\n"));
    EXPECT_THAT(out, HasSubstr("[Reject Analysis: Reject Reason, Quantity]\nSLOW_MECH           1\n"
                               "HOST_REJECT 20 EUR  1\n"));

    // Validator 7002 has one of the three credits, and the SLOW_MECH reject belongs to 5001, so it
    // must drop out of the list.
    ASSERT_EQ(run("transactions --group 7002 " + file), 0) << err;
    EXPECT_THAT(out, HasSubstr("Note Accepts         1\n"));
    EXPECT_THAT(out, Not(HasSubstr("SLOW_MECH")));
    // The option is also taken after the file name, and "all" counts the same 3 notes as a run
    // without --group.
    ASSERT_EQ(run("transactions " + file + " --group all"), 0) << err;
    EXPECT_THAT(out, HasSubstr("Note Accepts         3\n"));
}

TEST_F(ReportCli, TransactionsUsageAndBadInput)
{
    // A command line that cannot be used exits with 2, while a file that cannot be read exits with
    // 1 and is named in the error. Help that was asked for is a success and goes to standard
    // output.
    EXPECT_EQ(run("transactions"), 2);
    EXPECT_EQ(run("transactions --help"), 0);
    EXPECT_THAT(out, HasSubstr("--group"));
    EXPECT_EQ(run("transactions " + (dir / "missing.nrc").string()), 1);
    EXPECT_THAT(err, HasSubstr("missing.nrc"));
}

TEST_F(ReportCli, StatsShowPrintsListAndGauges)
{
    // Record numbers start at 0. This record with another serial number comes first, so a command
    // that ignored --record 1 would report 1111 and not 128167.
    BlockBuilder first;
    first.be32(4, 1111);
    BlockBuilder stats;
    stats.be32(4, 128167).text(8, "TK70 FW 4.10.002").text(24, "EUR01002").text(32, "SSP  ");
    // The serial number is stored big-endian, but these counts are little-endian. Channel counts
    // take four bytes each, channel n at 132 + 4 * (n - 1): channel 2 is at 136 and channel 7 at
    // 156.
    stats.le32(128, 12).le32(136, 4).le32(156, 8).le32(196, 1).le32(200, 3).at(206, {2, 0});
    stats.at(384, {0x81}).at(411, {1, 1});
    // gain settings 0,0 (gain 1.00) for both; readings 100 and 7; targets 100 and 0; alt settings 10,20.
    stats.at(413, {0, 0, 0, 0}).at(417, {100, 7}).at(419, {100, 0}).at(421, {10, 0}).at(423, {20, 0});
    const std::string file = write("stats.rec", {first, stats});

    ASSERT_EQ(run("stats-show " + file + " --record 1"), 0) << err;
    EXPECT_THAT(out, HasSubstr("[Card Record results for 128167]\n"));
    EXPECT_THAT(out, HasSubstr("Dip              10000001\n"));
    EXPECT_THAT(out, HasSubstr("Total notes in   12\nChannel 2        4\nChannel 7        8\nRejects          3\n"));
    // G is the alternative gain over the gain. The front sensor has alternative settings 10 and
    // 20, which give 3.81 over 1.00; the rear one has 0 and 0, so it stays at 1.00. P is reading
    // over target: 100 / 100 is 1.00, while 7 over target 0 has no ratio and prints as n/a.
    EXPECT_THAT(out, HasSubstr("0 Front LED: G 3.81 (red), P 1.00 (green)\n1 Rear LED: G 1.00 (green), P n/a\n"));

    // In JSON the counts are numbers; the dip switches stay the text of their bits.
    ASSERT_EQ(run("stats-show " + file + " --record 1 --json"), 0) << err;
    EXPECT_THAT(out, HasSubstr("\"text\":\"Dip\",\"value\":\"10000001\","));
    EXPECT_THAT(out, HasSubstr("\"text\":\"Channel 2\",\"value\":4,"));
    EXPECT_THAT(out, HasSubstr("\"text\":\"Jams\",\"value\":2,"));
    // A header name ends at its first zero byte, as the text shows it.
    EXPECT_THAT(out, HasSubstr("\"caption\":\"Rear LED\",\"gainRatio\""));

    // The file holds records 0 and 1, so 2 is the first number past the end. That is a problem
    // with the data and exits with 1; a number that does not parse, or no --record at all, is a
    // usage error and exits with 2.
    EXPECT_EQ(run("stats-show " + file + " --record 2"), 1);
    EXPECT_THAT(err, HasSubstr("no record 2"));
    EXPECT_EQ(run("stats-show " + file + " --record x"), 2);
    EXPECT_EQ(run("stats-show " + file), 2);
}

// A blank record: every byte 0xFF but the serial number, which reads 0.
BlockBuilder blankRecord()
{
    BlockBuilder b;
    b.fill(8, 4, 0xFF);
    return b;
}

// Usage errors say what is wrong in one line and where help is; a --group that names no validator of
// the file, and an output that names a folder, are refused with what would do.
TEST_F(ReportCli, RefusalsNameTheProblemInOneLine)
{
    // The blank record stands between two real ones, so the messages below also show that its
    // serial 0 is left out of the list of validators.
    const std::string file = write("day.nrc", {credit(128539, 2), blankRecord(), credit(128540, 5)});
    const std::string folder = dir.string();
    struct Case {
        std::string arguments;
        int status;
        std::string err; // all of standard error
    };
    // Status 1 means the command line was fine but the file has no such validator; status 2 means
    // the command line itself is wrong and adds the line about help. A near miss such as "statu"
    // gets a suggestion, while "zzzzzzzz" is close to no command and gets none.
    const Case cases[] = {
        {"transactions " + file + " --group 999", 1,
         "cardwright-cli transactions: no records of validator 999 in " + file + " (validators: 128539, 128540)\n"},
        {"transactions " + file + " --group 0", 1,
         "cardwright-cli transactions: no records of validator 0 in " + file + " (validators: 128539, 128540)\n"},
        {"calibration " + file + " --group 999", 1,
         "cardwright-cli calibration: no records of validator 999 in " + file + " (validators: 128539, 128540)\n"},
        {"transactions " + file + " --colour red", 2,
         "cardwright-cli transactions: unknown option '--colour'\nsee 'cardwright-cli transactions --help'\n"},
        {"calibration", 2, "cardwright-cli calibration: expected one raw record file\nsee 'cardwright-cli calibration --help'\n"},
        {"log-csv " + file, 2, "cardwright-cli log-csv: expected 2 file names, got 1\nsee 'cardwright-cli log-csv --help'\n"},
        {"note-export " + file + " --record 0 --out " + folder, 2,
         "cardwright-cli note-export: --out " + folder + " is a folder: a file name is needed, such as " + folder +
             "/note.nt1\nsee 'cardwright-cli note-export --help'\n"},
        {"statu", 2, "cardwright-cli: unknown command 'statu'; did you mean 'status'?\nsee 'cardwright-cli --help'\n"},
        {"calibraton " + file, 2,
         "cardwright-cli: unknown command 'calibraton'; did you mean 'calibration'?\nsee 'cardwright-cli --help'\n"},
        {"transaction " + file, 2,
         "cardwright-cli: unknown command 'transaction'; did you mean 'transactions'?\nsee 'cardwright-cli --help'\n"},
        {"zzzzzzzz", 2, "cardwright-cli: unknown command 'zzzzzzzz'\nsee 'cardwright-cli --help'\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.arguments), c.status) << c.arguments;
        // The whole text is compared, so an extra line fails the test as much as a missing one.
        // Standard output must stay empty, or a redirected report would hold something after a
        // refusal.
        EXPECT_EQ(err, c.err) << c.arguments;
        EXPECT_EQ(out, "") << c.arguments;
    }
}

// JSON documents carry counts as numbers (0 where the list leaves the cell empty), null where there is no
// value, and their schema; the blank record's serial 0 is no validator.
TEST_F(ReportCli, JsonCarriesNumbersNullsAndTheSchema)
{
    const std::string file = write("day.nrc", {credit(128539, 2), blankRecord(), credit(128540, 5)});
    ASSERT_EQ(run("transactions --json " + file + " --group 128539"), 0) << err;
    struct Expect {
        const char* fragment;
        bool present;
    };
    // The group has one credit and no frauds, hence the values 1 and 0. The last entry must be
    // absent: it would mean that an empty cell of the list had leaked into the document as an
    // empty string.
    const Expect transactions[] = {
        {"{\"schema\":2,\"group\":\"128539\",", true},
        {"{\"key\":\"Accepts\",\"text\":\"Note Accepts\",\"value\":1,", true},
        {"\"text\":\"Fraud Detects\",\"value\":0,", true},
        {"\"text\":\"Dataset EUR01002\",\"value\":null,\"header\":true}", true},
        {"\"value\":\"\"", false},
    };
    for (const Expect& e : transactions)
        EXPECT_EQ(out.find(e.fragment) != std::string::npos, e.present) << e.fragment << "\n" << out;

    // The blank record counts among the 3 records but adds no validator, so the list has just the
    // two real serial numbers.
    ASSERT_EQ(run("import " + file + " --json"), 0) << err;
    EXPECT_THAT(out, HasSubstr("{\"schema\":2,\"records\":3,\"validators\":[128539,128540],"));
    ASSERT_EQ(run("import " + file), 0) << err;
    EXPECT_THAT(out, HasSubstr("validators: 2\n  128539\n  128540\n"));
}

} // namespace
} // namespace cw
