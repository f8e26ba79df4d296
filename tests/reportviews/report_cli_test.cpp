// Runs the report commands of cardwright-cli on raw record files built here.
#include "reportviews/report_cli_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace cw {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using test::BlockBuilder;
using test::ReportCli;

BlockBuilder credit(std::uint32_t serial, std::uint8_t channel)
{
    // For a credit the event code is the channel. The outputs expected below place the value of
    // channel n at offset 67 + n: channel 2 finds 5 at offset 69 and channel 5 finds 20 at offset
    // 72.
    BlockBuilder b = test::logBlock(255, channel, serial);
    b.at(64, {0, 0, 1}).at(68, {1, 5, 10, 0, 20});
    return b;
}

TEST_F(ReportCli, TransactionsPrintsFourListsForTheGroup)
{
    const std::string file =
        write("log.nrc", {credit(5001, 2), credit(5001, 2), test::logBlock(0, 13, 5001), credit(7002, 5),
                          test::logBlock(1, 5, 7002).at(64, {0, 0, 1}).at(68, {1, 5, 10, 0, 20})});
    // The command's error text is added to the failure message, so a non-zero exit explains
    // itself.
    ASSERT_EQ(run("transactions " + file), 0) << err;
    EXPECT_THAT(out, HasSubstr("[Overall Stats: Item, Number]\nNote Accepts         3\nFraud Detects\n"));
    EXPECT_THAT(out, HasSubstr("[Cash Transactions: Note-In, Quantity]\nDataset EUR01002\nEUR 5             2\n"
                               "EUR 20            1\n\n\n[Cash Transactions: Note-Out, Quantity]\n"
                               "Dataset EUR01002\n\n\n"));
    EXPECT_THAT(out, HasSubstr("[Reject Analysis: Reject Reason, Quantity]\nSLOW_MECH           1\n"
                               "HOST_REJECT 20 EUR  1\n"));

    // Group 7002 has one credit and the host reject; SLOW_MECH belongs to 5001 and must drop out.
    ASSERT_EQ(run("transactions --group 7002 " + file), 0) << err;
    EXPECT_THAT(out, HasSubstr("Note Accepts         1\n"));
    EXPECT_THAT(out, Not(HasSubstr("SLOW_MECH")));
    // The option also works after the file name, and all gives the same three accepts as no
    // option.
    ASSERT_EQ(run("transactions " + file + " --group all"), 0) << err;
    EXPECT_THAT(out, HasSubstr("Note Accepts         3\n"));
}

TEST_F(ReportCli, TransactionsUsageAndBadInput)
{
    // Exit codes: 2 for wrong usage, 1 for a file that cannot be read, 0 for help.
    EXPECT_EQ(run("transactions"), 2);
    EXPECT_EQ(run("transactions --help"), 0);
    EXPECT_THAT(out, HasSubstr("--group"));
    EXPECT_EQ(run("transactions " + (dir / "missing.nrc").string()), 1);
    EXPECT_THAT(err, HasSubstr("missing.nrc"));
}

TEST_F(ReportCli, StatsShowPrintsListAndGauges)
{
    // This block is record 0, with another serial, so printing 128167 for record 1 proves that
    // counting starts at zero.
    BlockBuilder first;
    first.be32(4, 1111);
    BlockBuilder stats;
    stats.be32(4, 128167).text(8, "TK70 FW 4.10.002").text(24, "EUR01002").text(32, "SSP  ");
    // Channel n has its count at 128 + 4 * n: channel 2 at 136 and channel 7 at 156. Their 4 and 8
    // add up to the total of 12 at offset 128.
    stats.le32(128, 12).le32(136, 4).le32(156, 8).le32(196, 1).le32(200, 3).at(206, {2, 0});
    stats.at(384, {0x81}).at(411, {1, 1});
    // gain settings 0,0 (gain 1.00) for both; readings 100 and 7; targets 100 and 0; alt settings 10,20.
    stats.at(413, {0, 0, 0, 0}).at(417, {100, 7}).at(419, {100, 0}).at(421, {10, 0}).at(423, {20, 0});
    const std::string file = write("stats.rec", {first, stats});

    ASSERT_EQ(run("stats-show " + file + " --record 1"), 0) << err;
    EXPECT_THAT(out, HasSubstr("[Card Record results for 128167]\n"));
    EXPECT_THAT(out, HasSubstr("Dip              10000001\n"));
    EXPECT_THAT(out, HasSubstr("Total notes in   12\nChannel 2        4\nChannel 7        8\nRejects          3\n"));
    // The front P of 1.00 agrees with reading 100 over target 100; the rear target is 0, so its P
    // is n/a.
    EXPECT_THAT(out, HasSubstr("0 Front LED: G 3.81 (red), P 1.00 (green)\n1 Rear LED: G 1.00 (green), P n/a\n"));

    // A record number past the end is a data error, 1; a number that does not parse, or none at
    // all, is a usage error, 2.
    EXPECT_EQ(run("stats-show " + file + " --record 2"), 1);
    EXPECT_THAT(err, HasSubstr("no record 2"));
    EXPECT_EQ(run("stats-show " + file + " --record x"), 2);
    EXPECT_EQ(run("stats-show " + file), 2);
}

} // namespace
} // namespace cw
