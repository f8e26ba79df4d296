// cardwright-cli library on raw record files made from cardmaker's cards, against both databases: the
// import's counts (a wrapped ring card adds only what it holds beyond the earlier upload) and each
// query command's answer. Expected figures come from the card bytes themselves.
#include "library_fixture.h"

#include "card_maker.h"
#include "reports/calibration_series.h"
#include "reports/card_log_header.h"
#include "reports/raw_record_file.h"
#include "station/record_upload_order.h"
#include "support/cli_run.h"

#include <gmock/gmock.h>

#include <map>
#include <set>

namespace cw::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using Bytes = cardmaker::Bytes;

// The serial number is stored big-endian in bytes 4 to 7: 00 01 E2 40 reads as 123456.
std::uint32_t serialOf(const std::uint8_t* b)
{
    // Each shifted byte is widened to unsigned first; a plain byte promotes to int, where 0x80 or
    // more shifted by 24 would reach the sign bit.
    return std::uint32_t(b[4]) << 24 | std::uint32_t(b[5]) << 16 | std::uint32_t(b[6]) << 8 | b[7];
}
// Four FF bytes at offset 8 mark an unwritten record; a block of zeros does not count as blank.
bool blank(const std::uint8_t* b) { return b[8] == 0xFF && b[9] == 0xFF && b[10] == 0xFF && b[11] == 0xFF; }

// The raw record file an upload of the card leaves: header block, records oldest first, zero block.
Bytes logFile(const Bytes& card)
{
    const CardLogHeader header = parseCardLogHeader(std::span(card).first(1024));
    Bytes records;
    // The indexes count card blocks with the header as block 0, so index 1 copies bytes 1024 to
    // 2047.
    for (std::uint32_t index : UploadOrder(header, header.recordCount))
        records.insert(records.end(), card.begin() + index * 1024, card.begin() + (index + 1) * 1024);
    return rawRecordFileBytes(std::span(card).first(1024), records);
}

// Takes the records in card order, without unwrapping a ring. With area 0 and 4 records, the
// header is bytes 0 to 1023 and the records are bytes 1024 to 5119; the card must reach that far.
Bytes areaFile(const Bytes& card, std::size_t area, std::size_t records)
{
    return rawRecordFileBytes(std::span(card).subspan(area, 1024), std::span(card).subspan(area + 1024, records * 1024));
}

// The non-blank records of a raw record file.
std::vector<const std::uint8_t*> records(const Bytes& file)
{
    // The pointers lead into the caller's file, which must outlive them and stay unchanged; a
    // temporary must not be passed.
    std::vector<const std::uint8_t*> out;
    // Starts behind the header and stops before the closing zero block, which blank() would let
    // through as a record. In a file of 5120 bytes the last start is 3072, giving three records.
    for (std::size_t at = 1024; at + 2048 <= file.size(); at += 1024)
        if (!blank(&file[at]))
            out.push_back(&file[at]);
    return out;
}

class LibraryCliTest : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for here before the folder is used.
        if (HasFatalFailure())
            return;
        // The same validators writing on: the second card wrapped over the first one's oldest records.
        day1 = logFile(cardmaker::MakeLogCard({60, 0, 100, 2, 3}));
        day2 = logFile(cardmaker::MakeLogCard({150, 0, 100, 2, 3}));
        std::filesystem::create_directories(folder / "cards/a");
        std::filesystem::create_directories(folder / "cards/b/deeper");
        WriteFile(folder / "cards/a/day1.nrc", day1);
        // The deeper folder and the upper-case extension check that the import descends into
        // subfolders and ignores the case of the extension.
        WriteFile(folder / "cards/b/deeper/day2.NRC", day2);
        WriteFile(folder / "cards/b/stats.nrc", areaFile(cardmaker::MakeStatsCard({3}), cardmaker::kStatsRecordArea, 3));
        WriteFile(folder / "cards/b/packet.nrc", areaFile(cardmaker::MakePacketLogCard({}), 0, 4));
        // The same three bytes under two names: the text file must be passed over silently, while
        // the .nrc file must be reported as unreadable.
        WriteFile(folder / "cards/b/notes.txt", {1, 2, 3});
        WriteFile(folder / "cards/b/broken.nrc", {1, 2, 3});
    }

    CliRun run(const std::string& arguments, const std::string& where = "")
    {
        // The location goes in through the environment of this one command; an empty where means
        // the library of the backend under test.
        return RunCli(folder, arguments, "", "CARDWRIGHT_LIBRARY='" + (where.empty() ? location : where) + "' ");
    }

    Bytes day1, day2;
};

TEST_P(LibraryCliTest, ImportAddsEachRecordOnceAndReportsWhatWasNew)
{
    const CliRun first = run("library import '" + (folder / "cards/a").string() + "'");
    const std::size_t day1Records = records(day1).size();
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_THAT(first.out, HasSubstr("files: 1\nrecords: " + std::to_string(day1Records) + "\nnew records: " +
                                     std::to_string(day1Records) + "\n"));

    // The newest time index over both validators of day1 divides day2: a later record is new, one
    // at or before it is already in the library.
    std::uint32_t newest = 0;
    for (const std::uint8_t* r : records(day1))
        newest = std::max(newest, cardmaker::RecordTimeIndex(r));
    std::size_t beyond = 0;
    for (const std::uint8_t* r : records(day2))
        beyond += cardmaker::RecordTimeIndex(r) > newest ? 1 : 0;
    // Without both an overlap and a remainder, the count of new records could not tell skipping
    // duplicates from adding everything or nothing.
    ASSERT_GT(beyond, 0u);
    ASSERT_LT(beyond, records(day2).size()) << "the cards must overlap";

    // Both folders again: day1 adds nothing, day2 only its records beyond day1, the statistics all three.
    const CliRun all = run("library import '" + (folder / "cards").string() + "'");
    EXPECT_EQ(all.status, 1) << "a file that cannot be read fails the import";
    EXPECT_THAT(all.err, HasSubstr("broken.nrc"));
    EXPECT_THAT(all.err, Not(HasSubstr("notes.txt")));
    // The packet log counts as a file but adds no records. If day1 held 60 records and day2 100,
    // 50 of them beyond day1, this would expect 163 records and 53 new.
    EXPECT_THAT(all.out, HasSubstr("files: 4\nrecords: " + std::to_string(day1Records + records(day2).size() + 3) +
                                   "\nnew records: " + std::to_string(beyond + 3) + "\n"));
    EXPECT_THAT(all.out, HasSubstr("files not read: 1"));
}

TEST_P(LibraryCliTest, QueryCommandsAnswerFromTheImportedCards)
{
    ASSERT_EQ(run("library import '" + (folder / "cards/a").string() + "' '" + (folder / "cards/b/deeper").string() + "'").status, 0);
    // Per validator: its distinct records and cash credits over both cards.
    std::map<std::uint32_t, std::set<std::uint32_t>> all, credits;
    // Sets keyed by time index count a record found on both cards once, as the library should.
    // Byte 84 is the record type, and 255 is a cash credit.
    for (const Bytes* file : {&day1, &day2})
        for (const std::uint8_t* r : records(*file)) {
            all[serialOf(r)].insert(cardmaker::RecordTimeIndex(r));
            if (r[84] == 255)
                credits[serialOf(r)].insert(cardmaker::RecordTimeIndex(r));
        }
    ASSERT_EQ(all.size(), 2u);
    // The map is ordered, so this is the lowest serial. The cases below also use credits.begin(),
    // which is the same validator only if that one has a cash credit.
    const std::string serial = std::to_string(all.begin()->first);
    LogRecordSet names;
    readSensorNames(std::span(day1).first(1024), names);

    const CliRun json = run("library validators --json");
    ASSERT_EQ(json.status, 0) << json.err;
    // The comma after the number keeps a serial such as 12 from matching 123.
    for (const auto& [s, times] : all)
        EXPECT_THAT(json.out, HasSubstr("{\"serial\":" + std::to_string(s) + ",")) << json.out;
    EXPECT_THAT(json.out, HasSubstr("\"records\":" + std::to_string(all.begin()->second.size()) + "}"));

    struct Case {
        std::string arguments;
        int status;
        std::string says;
    };
    // Status 0 is an answer, even one of no records; 1 means the validator or sensor is not in the
    // library; 2 means the command line itself is wrong.
    const Case cases[] = {
        {"library validators", 0, "first seen"},
        {"library history " + serial, 0, "day2.NRC"},
        {"library history " + serial + " --csv", 0, "time,file,records,newRecords,credits"},
        {"library history " + serial + " --json", 0, "\"topRejectReasons\":["},
        {"library history 1", 1, "no records of validator 1"},
        {"library history " + serial + " --json --csv", 2, "exclude each other"},
        {"library records " + serial, 0, std::to_string(all.begin()->second.size()) + " records\n"},
        {"library records " + serial + " --type 255", 0, std::to_string(credits.begin()->second.size()) + " records\n"},
        {"library records " + serial + " --since 2999-01-01", 0, "0 records\n"},
        {"library records " + serial + " --since yesterday", 2, "--since takes a date"},
        {"library records x12", 2, "not a serial number"},
        {"library calibration " + serial + " --sensor '" + shownSensorName(names.sensorNames[0]) + "'", 0, "samples"},
        {"library calibration " + serial + " --sensor 'No Such Sensor'", 1, "no sensor named"},
        {"library calibration " + serial, 2, "--sensor NAME is needed"},
        {"library frobnicate", 2, "unknown subcommand"},
    };
    for (const Case& c : cases) {
        const CliRun r = run(c.arguments);
        EXPECT_EQ(r.status, c.status) << c.arguments << "\n" << r.out << r.err;
        // Both streams are searched together, since answers and error messages share this table.
        EXPECT_THAT(r.out + r.err, HasSubstr(c.says)) << c.arguments;
    }

    const std::string csv = (folder / "credits.csv").string();
    ASSERT_EQ(run("library records " + serial + " --type CASH_CREDIT_TRANSACTION --csv '" + csv + "'").status, 0);
    const Bytes text = ReadFile(csv);
    const std::string content(text.begin(), text.end());
    std::size_t lines = 0;
    // Every row, the last included, must end in CR LF, and the heading adds one: 4 credits give 5
    // line ends.
    for (std::size_t p = content.find("\r\n"); p != std::string::npos; p = content.find("\r\n", p + 2))
        ++lines;
    EXPECT_EQ(lines, credits.begin()->second.size() + 1) << content;
}

TEST_P(LibraryCliTest, AnUnreachableServerIsReportedWithoutItsPassword)
{
    // An absolute path as host makes libpq look for a Unix socket in that folder, which does not
    // exist, so the connection fails without any network.
    const CliRun r = run("library validators", "postgresql://ann:pw-s3cret@/cards?host=" + (folder / "none").string());
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr("cannot connect to the library postgresql://ann:***@/cards"));
    EXPECT_THAT(r.err + r.out, Not(HasSubstr("s3cret")));
}

// Runs each test above once per backend, so both databases must give the same counts, messages and
// exit statuses.
INSTANTIATE_TEST_SUITE_P(Backends, LibraryCliTest, ::testing::Values(Db::Sqlite, Db::Postgresql), dbName);

} // namespace
} // namespace cw::test
