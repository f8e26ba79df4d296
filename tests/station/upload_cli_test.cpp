// cardwright-cli format, upload and import against the simulated KP7, run as the user runs them.
#include "card_maker.h"
#include "reports/log_csv.h"
#include "reports/raw_record_file.h"
#include "cards/card_image.h"
#include "support/block_builder.h"
#include "support/cli_run.h"
#include "station/sim_card.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sys/wait.h>

namespace cw::test {
namespace {

using kp7sim::Slot;

// Runs the command line program and judges it by its exit status, its two output streams and the
// files it leaves in the test folder. Status 1 is for a declined question or a wrong card, 2 for
// arguments that are refused.
class UploadCli : public SimCard {
protected:
    CliRun Cardwright(const std::string& arguments, const std::string& input = "")
    {
        return RunCli(dir, arguments, input);
    }

    // Quoted, since the arguments go in as one string and the path must stay one word.
    std::string Path(const std::string& name) { return "'" + (dir / name).string() + "'"; }
};

TEST_F(UploadCli, FormatWritesTheCardOnlyAfterYes)
{
    const std::filesystem::path card = Insert(Slot::A, Bytes(10, 0x77), "card");
    CliRun declined = Cardwright("format hostless", "n\n");
    EXPECT_EQ(declined.status, 1);
    EXPECT_NE(declined.err.find("format for hostless refill mode. Are you sure you want to continue [y/N/c]"),
              std::string::npos);
    EXPECT_EQ(ReadFile(card), Bytes(10, 0x77));

    CliRun done = Cardwright("format packet-log --yes");
    EXPECT_EQ(done.status, 0) << done.err;
    // Progress goes to the error stream; blocks count from 0, so 63 is the last.
    EXPECT_NE(done.err.find("Block 63 of 64"), std::string::npos);
    EXPECT_NE(done.err.find("Inserted card now formatted for packet logging"), std::string::npos);
    const Bytes written = ReadFile(card);
    ASSERT_EQ(written.size(), 8192u);
    // Byte 15 tells the log formats apart: 0x81 for packet logging here, 0x01 for plain data
    // logging in the test below.
    EXPECT_EQ(written[15], 0x81);
    EXPECT_TRUE(std::filesystem::exists(dir / "CardwrightData" / "CardAuditFile.crd"));
}

// A card with records is written over only after the question that names them; an empty answer is No.
TEST_F(UploadCli, FormatOfACardWithRecordsNamesThemFirst)
{
    cardmaker::LogCardOptions options;
    options.records = 12;
    const Bytes filled = cardmaker::MakeLogCard(options);
    const std::filesystem::path card = Insert(Slot::A, filled, "card");
    for (const char* answer : {"\n", "n\n"}) {
        CliRun declined = Cardwright("format init", answer);
        EXPECT_EQ(declined.status, 1);
        EXPECT_NE(declined.err.find("The card in slot A holds 12 audit-log records that have not been uploaded. "
                                    "Erase them and format the card? [y/N/c]"),
                  std::string::npos)
            << declined.err;
        EXPECT_EQ(declined.err.find("format for initialisation. Are you sure"), std::string::npos) << "asked once";
        EXPECT_EQ(ReadFile(card), filled);
    }
    // --yes answers the question about the records as well, so the twelve records are erased
    // without asking.
    CliRun done = Cardwright("format log --yes");
    EXPECT_EQ(done.status, 0) << done.err;
    EXPECT_EQ(ReadFile(card)[15], 0x01);
    EXPECT_NE(ReadFile(card), filled);
}

TEST_F(UploadCli, UploadSavesTheRawFileAndTheListAndImportSummarisesIt)
{
    const Bytes card = cardmaker::MakeLogCard({40, 0, 8190, 2});
    Insert(Slot::A, card, "card");
    CliRun upload = Cardwright("upload log --out " + Path("log.nrc") + " --csv " + Path("log.csv"));
    ASSERT_EQ(upload.status, 0) << upload.err;
    // rfind with position 0 matches only at the start of the text, so this tests a prefix.
    EXPECT_EQ(upload.out.rfind("40 records uploaded\nkept as " + (dir / "CardwrightData" / "uploads").string() + "/", 0),
              0u)
        << upload.out;
    // The raw file is the header block and 40 records of 1024 bytes, 41 * 1024 in all, followed by
    // one block of zeros.
    Bytes expected(card.begin(), card.begin() + 41 * 1024);
    expected.resize(42 * 1024, 0);
    EXPECT_EQ(ReadFile(dir / "log.nrc"), expected);
    EXPECT_EQ(ReadFile(dir / "CardwrightData" / "tmpRecords.rec"), expected);

    // The expected list is built here from the saved file with the report functions, then compared
    // with the CSV the program wrote. The same set supplies the validator count for the import
    // below.
    RawRecordFile file;
    std::string error;
    ASSERT_TRUE(loadRawRecordFile(dir / "log.nrc", file, error));
    LogRecordSet set;
    set.records.resize(40);
    for (std::size_t i = 0; i < 40; ++i)
        decodeLogRecord(file.record(i), set.records[i], set);
    rebuildLogSummary(set);
    const Bytes csv = ReadFile(dir / "log.csv");
    EXPECT_EQ(std::string(csv.begin(), csv.end()), logCsvText(set));

    CliRun import = Cardwright("import " + Path("log.nrc"));
    ASSERT_EQ(import.status, 0) << import.err;
    // Blank records (serial 0) are no validator.
    const auto validators = std::count_if(set.serialNumbers.begin(), set.serialNumbers.end(),
                                          [](std::uint32_t serial) { return serial != 0; });
    EXPECT_EQ(import.out.rfind("records: 40\nvalidators: " + std::to_string(validators) + "\n", 0), 0u)
        << import.out;
    EXPECT_NE(import.out.find("CASH_CREDIT_TRANSACTION"), std::string::npos);
}

TEST_F(UploadCli, ImportOfATruncatedFileSaysHowManyRecordsItRead)
{
    Bytes saved = cardmaker::MakeLogCard({6});
    // Keeps the header and four of the six records, 5 * 1024 bytes, while the header still
    // announces six. Import reads what is there, warns on the error stream and still ends with
    // status 0.
    saved.resize(1024 + 4 * 1024);
    WriteFile(dir / "cut.nrc", saved);
    CliRun import = Cardwright("import " + Path("cut.nrc"));
    ASSERT_EQ(import.status, 0);
    EXPECT_EQ(import.out.rfind("records: 4\n", 0), 0u);
    EXPECT_NE(import.err.find("cut.nrc holds 4 of the 6 records its header announces"), std::string::npos);
}

TEST_F(UploadCli, StatisticsUploadWritesEveryRecordAsJson)
{
    // Two records with stated fields in place of the card maker's random ones.
    Bytes card = cardmaker::MakeStatsCard({2});
    BlockBuilder first;
    // The serial number at 4 is big-endian, the counters are little-endian. The 42 notes in are 40
    // on the first channel and 2 on the second.
    first.be32(4, 128167).text(8, "TK70 FW 4.10.002").text(24, "GBP01003").le32(128, 42).le32(132, 40).le32(136, 2);
    // These come back as jamCount 5 and dipSwitch 165, which is 0xA5.
    first.at(206, {5}).at(384, {0xA5});
    BlockBuilder second;
    // Reject count 3, no primary sensor and one secondary sensor, with gains 128 and 64.
    second.be32(4, 7).le32(200, 3).at(411, {0, 1}).at(413, {128, 64});
    // The statistics area starts at 20480 with a header block of 1024 bytes, so the two records
    // lie at 21504 and 22528.
    std::copy(first.bytes().begin(), first.bytes().end(), card.begin() + 20480 + 1024);
    std::copy(second.bytes().begin(), second.bytes().end(), card.begin() + 20480 + 2048);
    Insert(Slot::A, card, "card");
    CliRun upload = Cardwright("upload stats --out " + Path("stats.json"));
    ASSERT_EQ(upload.status, 0) << upload.err;
    const Bytes bytes = ReadFile(dir / "stats.json");
    const std::string json(bytes.begin(), bytes.end());
    const char* fragments[] = {
        "{\"statsRecords\":[\n{\"serialNumber\":128167,\"firmware\":\"TK70 FW 4.10.002\",\"dataset\":\"GBP01003\",",
        "\"notesIn\":42,\"channelNotes\":[40,2,0,0,0,0,0,0,0,0,0,0,0,0,0,0],",
        "\"rejectCount\":0,\"extraWord1\":0,\"jamCount\":5,",
        "\"dipSwitch\":165,",
        ",\n{\"serialNumber\":7,",
        "\"rejectCount\":3,",
        "\"primarySensors\":[],\"secondarySensors\":[{\"gainSetting1\":128,\"gainSetting2\":64,",
    };
    for (const char* f : fragments)
        EXPECT_NE(json.find(f), std::string::npos) << f << "\nin\n" << json;
    // Looks for a third record behind the start of the second. If the second were absent, npos + 1
    // would wrap to 0 and the first record would be found, so that fails as well.
    EXPECT_EQ(json.find("\"serialNumber\":", json.find("\"serialNumber\":7,") + 1), std::string::npos);
    EXPECT_EQ(json.substr(json.size() - 4), "\n]}\n");
}

// Every upload is kept in the data folder's uploads/ unless --no-keep; a kept statistics file is read
// back by stats-show and stats-json, and gives the same records as the upload itself.
TEST_F(UploadCli, UploadsAreKeptAndAKeptStatisticsFileReadsBack)
{
    const std::filesystem::path uploads = dir / "CardwrightData" / "uploads";
    // Lists the uploads folder. With the error code, a folder that does not exist yet gives an
    // empty list instead of an exception, and the sort makes the order independent of the file
    // system.
    const auto kept = [&] {
        std::vector<std::filesystem::path> files;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(uploads, ec))
            files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        return files;
    };
    Bytes card = cardmaker::MakeStatsCard({3});
    BlockBuilder first;
    first.be32(4, 128167).text(8, "TK70 FW 4.10.002").le32(128, 42);
    std::copy(first.bytes().begin(), first.bytes().end(), card.begin() + 20480 + 1024);
    Insert(Slot::A, card, "card");

    CliRun upload = Cardwright("upload stats --out " + Path("stats.json"));
    ASSERT_EQ(upload.status, 0) << upload.err;
    ASSERT_EQ(kept().size(), 1u);
    const std::filesystem::path stats = kept()[0];
    // The name starts with the serial number of the first record, set to 128167 above.
    EXPECT_EQ(stats.filename().string().rfind("128167-stats-", 0), 0u) << stats;
    EXPECT_EQ(stats.extension(), ".nrc");
    EXPECT_EQ(upload.out, "3 records uploaded\nkept as " + stats.string() + "\n");

    CliRun show = Cardwright("stats-show '" + stats.string() + "' --record 0");
    ASSERT_EQ(show.status, 0) << show.err;
    EXPECT_EQ(show.out.rfind("[Card Record results for 128167]\n", 0), 0u) << show.out;
    EXPECT_EQ(Cardwright("stats-show '" + stats.string() + "' --record 2").status, 0);
    ASSERT_EQ(Cardwright("stats-json '" + stats.string() + "' " + Path("again.json")).status, 0);
    EXPECT_EQ(ReadFile(dir / "again.json"), ReadFile(dir / "stats.json"));

    CliRun notKept = Cardwright("upload stats --no-keep --out " + Path("stats2.json"));
    ASSERT_EQ(notKept.status, 0) << notKept.err;
    EXPECT_EQ(notKept.out, "3 records uploaded\n");
    EXPECT_EQ(kept(), std::vector<std::filesystem::path>{stats});

    // The log card takes the place of the statistics card in slot A; of its two uploads only the
    // first is kept.
    Insert(Slot::A, cardmaker::MakeLogCard({5}), "card");
    ASSERT_EQ(Cardwright("upload log --out " + Path("log.nrc")).status, 0);
    ASSERT_EQ(Cardwright("upload log --no-keep --out " + Path("log2.nrc")).status, 0);
    ASSERT_EQ(kept().size(), 2u);
    // The list is sorted by name and the start of the log's name is not fixed here, so the log is
    // whichever file is not the statistics one.
    const std::filesystem::path log = kept()[0] == stats ? kept()[1] : kept()[0];
    EXPECT_NE(log.filename().string().find("-log-"), std::string::npos) << log;
    EXPECT_EQ(ReadFile(log), ReadFile(dir / "log.nrc"));
}

TEST_F(UploadCli, WrongCardOrBadUsageFails)
{
    Insert(Slot::A, cardmaker::MakeStatsCard({3}), "card");
    // A statistics card is no log, so this upload fails when it runs, with status 1; the three
    // calls below are refused for their arguments, with status 2.
    EXPECT_EQ(Cardwright("upload log --out " + Path("x.nrc")).status, 1);
    EXPECT_EQ(Cardwright("upload stats --out " + Path("x.json") + " --csv " + Path("x.csv")).status, 2);
    EXPECT_EQ(Cardwright("format cheese --yes").status, 2);
    EXPECT_EQ(Cardwright("format log --pin 123 --yes").status, 2);
    EXPECT_FALSE(std::filesystem::exists(dir / "x.nrc"));
}

} // namespace
} // namespace cw::test
