// Runs cardwright-cli as a user would and checks exit status, output files and the messages.
#include "base/file_bytes.h"
#include "reports/raw_record_file.h"
#include "support/card_header.h"
#include "support/cli_run.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace cw {
namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture object for each test, so each one works in its own dir_ and
// shares no files or captured output with the others.
class ReportsCliTest : public ::testing::Test {
protected:
    fs::path path(const std::string& name) const { return dir_ / name; }

    // Runs the CLI with the given argument text; keeps standard output and error in out and err.
    int run(const std::string& arguments)
    {
        const test::CliRun cli = test::RunCli(dir_, arguments);
        out = cli.out;
        err = cli.err;
        return cli.status;
    }

    std::string read(const std::string& name) const
    {
        std::vector<std::uint8_t> bytes;
        std::string error;
        // A failed read and an empty file both give an empty string, so a test that needs to know
        // whether a file exists must ask fs::exists.
        return readFileBytes(path(name), bytes, error) ? std::string(bytes.begin(), bytes.end()) : std::string{};
    }

    void write(const std::string& name, const std::vector<std::uint8_t>& bytes) const
    {
        std::string error;
        // A failed ASSERT leaves only this helper, which must return void for that reason; the
        // calling test carries on.
        ASSERT_TRUE(replaceFileBytes(path(name), bytes, error)) << error;
    }

    // Overwritten by each run, so check them before calling run again.
    std::string out, err;

private:
    test::TempFolder dir_;
};

// Builds a raw file whose header announces one number of records while another number is really
// there. With first index 0 and no wrap, the next index is the announced count, so logFile(5, 3)
// gives a file that is too short. Serial numbers run from 10, which tells the records apart.
std::vector<std::uint8_t> logFile(std::uint32_t announced, std::size_t present)
{
    std::vector<std::uint8_t> records;
    for (std::size_t i = 0; i < present; ++i) {
        // Copies the bytes into a vector, because the builder returned by logBlock is gone at the
        // end of this statement.
        const std::vector<std::uint8_t> b = test::logBlock(9, 0, static_cast<std::uint32_t>(10 + i));
        records.insert(records.end(), b.begin(), b.end());
    }
    return rawRecordFileBytes(test::logHeader(0x01, 8190, 0, 0, announced), records);
}

TEST_F(ReportsCliTest, LogCsvWritesTheListOfARawFile)
{
    write("in.nrc", logFile(3, 3));
    ASSERT_EQ(run("log-csv " + path("in.nrc").string() + " " + path("out.csv").string()), 0) << err;
    const std::string csv = read("out.csv");
    EXPECT_EQ(csv.rfind("Record No,Time Index,Serial No,", 0), 0u);
    // Record 2 is the third one, so its serial is 10 + 2 = 12; 100 is the time index logBlock
    // sets. The leading line break ties the match to the start of a row, and the blanks after SSP
    // must survive.
    EXPECT_NE(csv.find("\r\n2,100,12,TK70 FW 4.10.002,EUR01002,SSP  ,POWER_UP,,0\r\n"), std::string::npos) << csv;
    EXPECT_EQ(err, "");
}

TEST_F(ReportsCliTest, StatsJsonWritesEveryRecord)
{
    test::BlockBuilder stats;
    // The serial number is stored high byte first: 00 01 F4 A7 is 0x1F4A7, or 128167. The pair 10,
    // 20 comes out as the altGain of 3.81 checked below.
    stats.at(4, {0x00, 0x01, 0xF4, 0xA7}).at(411, {1, 0}).at(417, {10, 20});
    write("in.rec", rawRecordFileBytes(test::logHeader(0x01, 8190, 0, 0, 2), [&] {
              std::vector<std::uint8_t> two = stats;
              // The second copy is taken from stats, not from two itself, since a vector must not
              // insert a range of its own elements.
              two.insert(two.end(), stats.bytes().begin(), stats.bytes().end());
              return two;
          }()));
    ASSERT_EQ(run("stats-json " + path("in.rec").string() + " " + path("out.json").string()), 0) << err;
    const std::string json = read("out.json");
    EXPECT_EQ(json.rfind("{\"statsRecords\":[\n{\"serialNumber\":128167,", 0), 0u) << json;
    // A comma and line break come before a record only when another precedes it, so this finds the
    // second record.
    EXPECT_NE(json.find(",\n{\"serialNumber\":128167,"), std::string::npos);
    EXPECT_NE(json.find("\"altGain\":3.81"), std::string::npos);
}

TEST_F(ReportsCliTest, ShortFileIsRefusedWithAMessageNamingIt)
{
    write("short.nrc", logFile(5, 3));
    const std::string in = path("short.nrc").string();
    EXPECT_EQ(run("log-csv " + in + " " + path("out.csv").string()), 1);
    // The message counts blocks in the file, not records: it says 4 although logFile was given 3
    // records.
    EXPECT_EQ(err, "cardwright-cli log-csv: " + in + ": header announces 5 records but the file holds 4 blocks after it\n");
    // Refused input must not leave an output file behind.
    EXPECT_FALSE(fs::exists(path("out.csv")));
    EXPECT_EQ(run("stats-json " + in + " " + path("out.json").string()), 1);
    EXPECT_NE(err.find("header announces 5 records"), std::string::npos);
}

TEST_F(ReportsCliTest, UnreadableInputAndUnwritableOutputExitWith1)
{
    write("in.nrc", logFile(1, 1));
    // 100 bytes can't hold even the 1024-byte header block.
    write("tiny.nrc", std::vector<std::uint8_t>(100, 0));
    const std::string missing = path("missing.nrc").string();
    // The last case has good input and fails only because the output folder doesn't exist, so it
    // reaches the writing step.
    const std::pair<std::string, std::string> cases[] = {
        {"log-csv " + missing + " " + path("o.csv").string(), missing + ": No such file"},
        {"stats-json " + missing + " " + path("o.json").string(), missing + ": No such file"},
        {"log-csv " + path("tiny.nrc").string() + " " + path("o.csv").string(), "too short"},
        {"log-csv " + path("in.nrc").string() + " " + path("nowhere/o.csv").string(), "nowhere/o.csv: cannot write"},
    };
    for (const auto& [arguments, message] : cases) {
        EXPECT_EQ(run(arguments), 1) << arguments;
        EXPECT_NE(err.find(message), std::string::npos) << err;
        // Exactly one line break means the whole error is a single line.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}

TEST_F(ReportsCliTest, HelpAndBadUsage)
{
    for (const char* command : {"log-csv", "stats-json"}) {
        EXPECT_EQ(run(std::string(command) + " --help"), 0);
        EXPECT_NE(out.find(std::string("usage: cardwright-cli ") + command), std::string::npos) << out;
        // A usage error is one line naming the problem and where help is, not the whole help.
        EXPECT_EQ(run(command), 2);
        EXPECT_EQ(err, std::string("cardwright-cli ") + command + ": expected 2 file names, got 0\nsee 'cardwright-cli " +
                           command + " --help'\n");
        EXPECT_EQ(run(std::string(command) + " a b c"), 2);
        // Two file names are given, the right number, so the unknown option is the only thing left
        // to complain about.
        EXPECT_EQ(run(std::string(command) + " --frobnicate a b"), 2);
        EXPECT_NE(err.find("unknown option '--frobnicate'"), std::string::npos) << err;
    }
    EXPECT_EQ(run("--help"), 0);
    EXPECT_NE(out.find("log-csv"), std::string::npos);
    EXPECT_NE(out.find("stats-json"), std::string::npos);
}

} // namespace
} // namespace cw
