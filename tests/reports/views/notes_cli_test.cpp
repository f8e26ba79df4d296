// cardwright-cli note-export and calibration on raw record files built here.
#include "reports/views/report_cli_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace cw {
namespace {

using ::testing::HasSubstr;
using test::BlockBuilder;
using test::ReportCli;
namespace fs = std::filesystem;

// A record with P primary sensors reading 10 + i and S secondary ones reading 50 + j (targets 100 + i and
// 150 + j, gain settings 10 and 20); sample byte k of the note holds k & 0xFF.
BlockBuilder sensorBlock(std::uint8_t type, std::uint32_t serial, const char* firmware, int primary, int secondary)
{
    BlockBuilder b = test::logBlock(type, 2, serial);
    b.text(8, firmware).at(64, {0, 0, 1}).at(68, {1, 5, 10}).at(86, {std::uint8_t(primary), std::uint8_t(secondary)});
    const std::size_t n = static_cast<std::size_t>(primary + secondary);
    for (std::size_t k = 0; k < n; ++k)
        b.at(88 + 2 * k, {10, 20});
    const std::size_t readings = 88 + 2 * n, targets = readings + n;
    for (std::size_t k = 0; k < n; ++k) {
        const bool isPrimary = k < static_cast<std::size_t>(primary);
        const std::size_t index = isPrimary ? k : k - primary;
        b.at(readings + k, {std::uint8_t((isPrimary ? 10 : 50) + index)});
        b.at(targets + k, {std::uint8_t((isPrimary ? 100 : 150) + index)});
    }
    b.at(223, {45});
    for (std::size_t k = 224; k < 1024; ++k)
        b.at(k, {std::uint8_t(k - 224)});
    return b;
}

const char* const kPacked = "TK0310 V1.00    ";
const char* const kPlain = "TK0480 V3.12 STD";

TEST_F(ReportCli, NoteExportWritesTheRecordsNoteDataFile)
{
    const std::string file = write("log.nrc", {test::logBlock(9, 0), sensorBlock(255, 7, kPacked, 2, 0),
                                               sensorBlock(0, 7, kPlain, 3, 1)});
    const fs::path out = dir / "note.nt1";
    ASSERT_EQ(run("note-export " + file + " --record 1 --out " + out.string()), 0) << err;
    std::string nt1 = read(out);
    ASSERT_EQ(nt1.size(), 100u);
    for (std::size_t j = 0; j < 40; ++j) {
        EXPECT_EQ(std::uint8_t(nt1[j]), j);
        EXPECT_EQ(std::uint8_t(nt1[50 + j]), 39 + j);
    }
    EXPECT_EQ(nt1.substr(40, 10), std::string(10, '\0'));
    EXPECT_EQ(nt1.substr(90, 10), std::string(10, '\0'));

    // An existing file is replaced.
    ASSERT_EQ(run("note-export --out " + out.string() + " --record 2 " + file), 0) << err;
    nt1 = read(out);
    ASSERT_EQ(nt1.size(), 150u);
    for (std::size_t k = 0; k < 150; ++k)
        EXPECT_EQ(std::uint8_t(nt1[k]), k);
}

TEST_F(ReportCli, NoteExportRefusals)
{
    const std::string file = write("log.nrc", {test::logBlock(9, 0), sensorBlock(255, 7, kPacked, 2, 0)});
    const std::string out = (dir / "n.nt1").string();
    struct Case {
        std::string arguments;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {file + " --record 0 --out " + out, 1, "record 0 (POWER_UP) carries no note data"},
        {file + " --record 2 --out " + out, 1, "no record 2: the file holds 2 records"},
        {file + " --record 1 --out " + (dir / "none" / "n.nt1").string(), 1, "cannot write"},
        {(dir / "missing.nrc").string() + " --record 1 --out " + out, 1, "missing.nrc"},
        {file + " --record one --out " + out, 2, "--record takes a record number from 0"},
        {file + " --record -1 --out " + out, 2, "--record takes a record number from 0"},
        {file + " --out " + out, 2, "--record and --out are required"},
        {file + " --record 1", 2, "--record and --out are required"},
        {"--record 1 --out " + out, 2, "expected one raw record file"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run("note-export " + c.arguments), c.status) << c.arguments;
        EXPECT_THAT(err, HasSubstr(c.says)) << c.arguments;
    }
    EXPECT_FALSE(fs::exists(out));
}

// Records 0 and 1 are validator 5001's (two primary sensors and one secondary), 2 and 3 validator 7002's
// (one primary sensor); record 1 is a power-up, which is not plotted.
TEST_F(ReportCli, CalibrationPrintsOrWritesTheSensorsGraph)
{
    const std::string file =
        write("log.nrc", {sensorBlock(255, 5001, kPlain, 2, 1), sensorBlock(9, 5001, kPlain, 0, 1),
                          sensorBlock(0, 7002, kPlain, 1, 0), sensorBlock(3, 7002, kPlain, 1, 0)});
    const std::string header = "record,serial,type,sensor,pathReading,pathTarget,gain\r\n";
    // The record column is the record's number in the log list, not its place among the plotted ones.
    ASSERT_EQ(run("calibration " + file + " --group 7002"), 0) << err;
    EXPECT_EQ(out, "Validator 7002: Front LED 2 samples\r\n" + header +
                       "2,7002,REJECT,Front LED,10,100,3.81\r\n"
                       "3,7002,STACKER_JAM,Front LED,10,100,3.81\r\n");

    // Entry 2 of validator 5001's list is its secondary sensor, which the header gives no name.
    const fs::path csv = dir / "g.csv";
    ASSERT_EQ(run("calibration " + file + " --group 5001 --sensor 2 --csv " + csv.string()), 0) << err;
    EXPECT_EQ(out, "");
    EXPECT_EQ(read(csv), "Validator 5001: 1 samples\r\n" + header + "0,5001,CASH_CREDIT_TRANSACTION,,50,150,3.81\r\n");
    ASSERT_EQ(run("calibration " + file + " --sensor \"Rear LED\" --group 5001"), 0) << err;
    EXPECT_THAT(out, HasSubstr("Rear LED 1 samples\r\n" + header + "0,5001,CASH_CREDIT_TRANSACTION,Rear LED,11,101,3.81\r\n"));

    struct Refusal {
        std::string arguments;
        int status;
        std::string says;
    };
    const Refusal refusals[] = {
        // Validator 7002 has one sensor: the others are not offered.
        {" --group 7002 --sensor 1", 1, "no sensor '1': the sensors are 0 Front LED\n"},
        {" --group 7002 --sensor \"Rear LED\"", 1, "no sensor 'Rear LED': the sensors are 0 Front LED\n"},
        {" --group 5001 --sensor 3", 1, "no sensor '3': the sensors are 0 Front LED, 1 Rear LED, 2 \n"},
        {" --group 999", 1, "no records of validator 999 in " + file + " (validators: 5001, 7002)"},
        {"", 1, "records of several validators: choose one with --group (validators: 5001, 7002)"},
        {" --group all", 1, "records of several validators: choose one with --group"},
        {" --group 5001 --csv " + (dir / "none" / "g.csv").string(), 1, "cannot write"},
        {" --colour red", 2, "--colour"},
    };
    for (const Refusal& r : refusals) {
        EXPECT_EQ(run("calibration " + file + r.arguments), r.status) << r.arguments;
        EXPECT_THAT(err, HasSubstr(r.says)) << r.arguments;
    }

    // A file of one validator needs no --group.
    const std::string one = write("one.nrc", {sensorBlock(0, 7002, kPlain, 1, 0)});
    ASSERT_EQ(run("calibration " + one), 0) << err;
    EXPECT_EQ(out, "Validator 7002: Front LED 1 samples\r\n" + header + "0,7002,REJECT,Front LED,10,100,3.81\r\n");
}

std::uint32_t bigEndian(const std::string& bytes, std::size_t at)
{
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k)
        v = (v << 8) | std::uint8_t(bytes[at + k]);
    return v;
}

TEST_F(ReportCli, CalibrationDrawsThePng)
{
    const std::string file = write("log.nrc", {sensorBlock(255, 5001, kPlain, 2, 1), sensorBlock(0, 5001, kPlain, 2, 1)});
    const fs::path png = dir / "g.png";
    // Drawing needs Qt, whose notes about the session (no XDG_RUNTIME_DIR) are not the command's to print.
    const test::CliRun drawn =
        test::RunCli(folder, "calibration " + file + " --png " + png.string(), "", "env -u XDG_RUNTIME_DIR ");
    if (drawn.status == 1 && drawn.err.find("built without Qt") != std::string::npos)
        GTEST_SKIP() << drawn.err;
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    EXPECT_EQ(drawn.err, "");
    const std::string bytes = read(png);
    ASSERT_GT(bytes.size(), 24u);
    EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(bytes.substr(12, 4), "IHDR");
    EXPECT_EQ(bigEndian(bytes, 16), 785u); // the window's chart: 11772 x 7452 twips
    EXPECT_EQ(bigEndian(bytes, 20), 497u);

    EXPECT_EQ(run("calibration " + file + " --png " + (dir / "none" / "g.png").string()), 1);
    EXPECT_THAT(err, HasSubstr("cannot write"));

    // Several outputs are written all or none: a CSV that cannot be written leaves no PNG behind.
    const fs::path lone = dir / "lone.png";
    EXPECT_EQ(run("calibration " + file + " --png " + lone.string() + " --csv " + (dir / "none" / "g.csv").string()), 1);
    EXPECT_FALSE(fs::exists(lone));
    ASSERT_EQ(run("calibration " + file + " --png " + lone.string() + " --csv " + (dir / "g.csv").string()), 0) << err;
    EXPECT_TRUE(fs::exists(lone));
    EXPECT_EQ(read(dir / "g.csv").substr(0, 16), "Validator 5001: ");
}

} // namespace
} // namespace cw
