// The record library on both databases: schema migrations, storing each record once, concurrent
// writers, the queries against a fixture with known answers, and errors and hostile text.
#include "library_fixture.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <thread>

namespace cw::test {
namespace {

using namespace cw::library;
using ::testing::HasSubstr;
using ::testing::Not;

TEST_P(LibraryTest, NewLibraryGetsTheSchemaAndReopeningKeepsItsRecords)
{
    {
        auto lib = open();
        EXPECT_EQ(lib->schemaVersion(), kSchemaVersion);
        EXPECT_EQ(count(*lib, "schema_version"), 1);
        UploadRows rows;
        rows.records = {logRow(7, 1), logRow(7, 2)};
        EXPECT_EQ(lib->addUpload(upload("2026-01-01T10:00:00Z"), rows).added, 2u);
    }
    auto again = open();
    EXPECT_EQ(again->schemaVersion(), kSchemaVersion);
    EXPECT_EQ(count(*again, "schema_version"), 1) << "an existing library is not migrated twice";
    EXPECT_EQ(count(*again, "records"), 2);
}

TEST_P(LibraryTest, LibraryNewerThanTheProgramIsRefused)
{
    open()->connection().query("INSERT INTO schema_version (version) VALUES (?)", {kSchemaVersion + 1});
    try {
        open();
        FAIL() << "a newer schema was opened";
    } catch (const LibraryError& e) {
        EXPECT_THAT(e.what(), HasSubstr("newer than this program"));
    }
}

TEST_P(LibraryTest, SameUploadTwiceAddsNothingButIsLinkedToEveryRecord)
{
    auto lib = open();
    UploadRows rows;
    for (std::uint32_t t = 1; t <= 20; ++t)
        rows.records.push_back(credit(5, t, 10));
    const AddResult first = lib->addUpload(upload("2026-01-01T10:00:00Z"), rows);
    const AddResult second = lib->addUpload(upload("2026-01-02T10:00:00Z"), rows);
    EXPECT_EQ(first.records, 20u);
    EXPECT_EQ(first.added, 20u);
    EXPECT_EQ(second.records, 20u);
    EXPECT_EQ(second.added, 0u);
    EXPECT_EQ(count(*lib, "records"), 20);
    EXPECT_EQ(count(*lib, "upload_records"), 40);
    const std::vector<HistoryLine> history = lib->history(5);
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].newRecords, 20);
    EXPECT_EQ(history[1].newRecords, 0);
    EXPECT_EQ(history[1].records, 20);
}

TEST_P(LibraryTest, WrappedRingAddsOnlyItsNewRecordsAndABlockThatDiffersIsAnotherRecord)
{
    auto lib = open();
    UploadRows before, after;
    for (std::uint32_t t = 1; t <= 100; ++t)
        before.records.push_back(logRow(9, t));
    // The ring wrapped: the oldest 50 were written over by 50 new ones.
    for (std::uint32_t t = 51; t <= 150; ++t)
        after.records.push_back(logRow(9, t));
    // Same serial number and time index, other bytes: not the same record.
    after.records.push_back(logRow(9, 60, 9, "POWER_UP", 1));
    // A block twice in one upload is one record.
    after.records.push_back(logRow(9, 150));
    EXPECT_EQ(lib->addUpload(upload("2026-01-01T10:00:00Z"), before).added, 100u);
    const AddResult wrapped = lib->addUpload(upload("2026-01-08T10:00:00Z"), after);
    EXPECT_EQ(wrapped.records, 102u);
    EXPECT_EQ(wrapped.added, 51u);
    EXPECT_EQ(count(*lib, "records"), 151);
    EXPECT_EQ(count(*lib, "upload_records"), 100 + 101);
}

TEST_P(LibraryTest, TwoConnectionsAddingTheSameUploadAtOnceStoreEachRecordOnce)
{
    open(); // the schema first, so both writers race on records only
    UploadRows rows;
    for (std::uint32_t t = 1; t <= 400; ++t) {
        LogRow r = logRow(t % 4 + 1, t);
        r.sensors = {{false, 0, 1, 2, 1.5, 100, 110}};
        rows.records.push_back(r);
    }
    auto a = open();
    auto b = open();
    AddResult ra, rb;
    std::string errorA, errorB;
    auto add = [&rows](Library& lib, AddResult& result, std::string& error, const std::string& time) {
        try {
            result = lib.addUpload(upload(time), rows);
        } catch (const std::exception& e) {
            error = e.what();
        }
    };
    std::thread ta(add, std::ref(*a), std::ref(ra), std::ref(errorA), "2026-01-01T10:00:00Z");
    std::thread tb(add, std::ref(*b), std::ref(rb), std::ref(errorB), "2026-01-01T10:00:01Z");
    ta.join();
    tb.join();
    ASSERT_EQ(errorA, "");
    ASSERT_EQ(errorB, "");
    EXPECT_EQ(ra.added + rb.added, 400u);
    EXPECT_EQ(count(*a, "records"), 400);
    EXPECT_EQ(count(*a, "record_sensors"), 400);
    EXPECT_EQ(count(*a, "upload_records"), 800);
    EXPECT_EQ(count(*a, "validators"), 4);
}

// Two validators over two uploads:
//   upload 1 (Jan 1): 501 credits 10 and 20 at t 1, 2; rejects at t 3..7: LENGTH_FAIL x2, SLOW_MECH x2,
//                     AVERAGE_FAIL; a power-up at t 8 with firmware "FW old"; 502: one credit at t 1.
//   upload 2 (Jan 5): 501 t 7, 8 again and t 9 credit 50, t 10 reject SLOW_MECH.
class LibraryQueryTest : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        if (HasFatalFailure())
            return;
        lib = open();
        UploadRows first;
        first.records = {credit(501, 1, 10), credit(501, 2, 20), reject(501, 3, "LENGTH_FAIL"),
                         reject(501, 4, "SLOW_MECH"), reject(501, 5, "LENGTH_FAIL"), reject(501, 6, "AVERAGE_FAIL"),
                         reject(501, 7, "SLOW_MECH"), logRow(501, 8), credit(502, 1, 5)};
        first.records[7].firmware = "FW old";
        for (std::uint32_t t = 1; t <= 2; ++t) {
            first.records[t - 1].sensors = {{false, 0, 1, 1, 1.25, static_cast<int>(100 + t), 120},
                                            {false, 1, 2, 2, 2.5, 50, 60},
                                            {true, 0, 3, 3, 3.75, static_cast<int>(200 + t), 210}};
        }
        UploadInfo one = upload("2026-01-01T09:00:00Z", "jan1.nrc");
        one.sensorNames = {"  Front LED  ", "Rear LED", "Top coil"};
        one.primarySensors = 2;
        lib->addUpload(one, first);

        UploadRows second;
        second.records = {reject(501, 7, "SLOW_MECH"), logRow(501, 8), credit(501, 9, 50),
                          reject(501, 10, "SLOW_MECH")};
        second.records[1].firmware = "FW old";
        second.records[2].firmware = "FW new";
        second.records[3].firmware = "FW new";
        second.records[2].sensors = {{false, 0, 4, 4, 4.5, 130, 120}, {true, 0, 5, 5, 5.5, 230, 210}};
        UploadInfo two = upload("2026-01-05T09:00:00Z", "jan5.nrc");
        two.sensorNames = one.sensorNames;
        two.primarySensors = 2;
        lib->addUpload(two, second);
    }

    std::unique_ptr<Library> lib;
};

TEST_P(LibraryQueryTest, ValidatorsSummariseEveryUploadThatSawThem)
{
    const std::vector<ValidatorSummary> v = lib->validators();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].serial, 501u);
    EXPECT_EQ(v[0].firmware, "FW new") << "the firmware of the latest record";
    EXPECT_EQ(v[0].dataset, "EUR01002");
    EXPECT_EQ(v[0].firstSeen, "2026-01-01T09:00:00Z");
    EXPECT_EQ(v[0].lastSeen, "2026-01-05T09:00:00Z");
    EXPECT_EQ(v[0].uploads, 2);
    EXPECT_EQ(v[0].records, 10);
    EXPECT_EQ(v[1].serial, 502u);
    EXPECT_EQ(v[1].lastSeen, "2026-01-01T09:00:00Z");
    EXPECT_EQ(v[1].uploads, 1);
    EXPECT_EQ(v[1].records, 1);
}

TEST_P(LibraryQueryTest, HistoryCountsEachUploadOfOneValidator)
{
    const std::vector<HistoryLine> h = lib->history(501);
    ASSERT_EQ(h.size(), 2u);
    EXPECT_EQ(h[0].sourceFile, "jan1.nrc");
    EXPECT_EQ(h[0].records, 8);
    EXPECT_EQ(h[0].newRecords, 8);
    EXPECT_EQ(h[0].credits, 2);
    EXPECT_DOUBLE_EQ(h[0].creditTotal, 30.0);
    EXPECT_EQ(h[0].rejects, 5);
    EXPECT_DOUBLE_EQ(h[0].rejectRate, 5.0 / 7.0);
    ASSERT_EQ(h[0].rejectReasons.size(), 3u) << "the top three of three reasons";
    EXPECT_EQ(h[0].rejectReasons[0].name, "LENGTH_FAIL");
    EXPECT_EQ(h[0].rejectReasons[0].count, 2);
    EXPECT_EQ(h[0].rejectReasons[1].name, "SLOW_MECH");
    EXPECT_EQ(h[0].rejectReasons[2].name, "AVERAGE_FAIL");
    ASSERT_EQ(h[0].types.size(), 3u);
    EXPECT_EQ(h[0].types[0].name, "REJECT");
    EXPECT_EQ(h[0].types[0].count, 5);

    EXPECT_EQ(h[1].sourceFile, "jan5.nrc");
    EXPECT_EQ(h[1].records, 4);
    EXPECT_EQ(h[1].newRecords, 2);
    EXPECT_EQ(h[1].credits, 1);
    EXPECT_DOUBLE_EQ(h[1].creditTotal, 50.0);
    EXPECT_EQ(h[1].rejects, 2);
    ASSERT_EQ(h[1].rejectReasons.size(), 1u);
    EXPECT_EQ(h[1].rejectReasons[0].count, 2);

    EXPECT_TRUE(lib->history(999).empty());
}

TEST_P(LibraryQueryTest, RecordsFilterByFirstUploadTimeAndType)
{
    struct Case {
        RecordFilter filter;
        std::vector<std::uint32_t> times;
    };
    const Case cases[] = {
        {{}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {{"2026-01-02", {}}, {9, 10}},
        {{"", std::string("REJECT")}, {3, 4, 5, 6, 7, 10}},
        {{"", std::string("cash_credit_transaction")}, {1, 2, 9}},
        {{"2026-01-02", std::string("255")}, {9}},
        {{"", std::string("NO SUCH TYPE")}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> times;
        for (const StoredRecord& r : lib->records(501, c.filter))
            times.push_back(r.timeIndex);
        EXPECT_EQ(times, c.times) << "since '" << c.filter.since << "' type " << c.filter.type.value_or("-");
    }
    const std::vector<StoredRecord> one = lib->records(502, {});
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].hash.size(), 64u);
    EXPECT_EQ(one[0].firstSeen, "2026-01-01T09:00:00Z");
}

TEST_P(LibraryQueryTest, CalibrationFollowsOneSensorAcrossUploads)
{
    const CalibrationSeries byName = lib->calibration(501, "Front LED");
    EXPECT_EQ(byName.sensorName, "Front LED");
    EXPECT_FALSE(byName.secondary);
    EXPECT_EQ(byName.index, 0);
    ASSERT_EQ(byName.points.size(), 3u);
    EXPECT_EQ(byName.points[0].timeIndex, 1u);
    EXPECT_EQ(byName.points[0].pathReading, 101);
    EXPECT_EQ(byName.points[2].timeIndex, 9u);
    EXPECT_EQ(byName.points[2].pathReading, 130);
    EXPECT_EQ(byName.points[2].pathTarget, 120);
    EXPECT_DOUBLE_EQ(byName.points[2].gain, 4.5);
    EXPECT_EQ(byName.points[2].firstSeen, "2026-01-05T09:00:00Z");

    // Entry 2 follows the two primary sensors: the first secondary one.
    const CalibrationSeries secondary = lib->calibration(501, "2");
    EXPECT_TRUE(secondary.secondary);
    EXPECT_EQ(secondary.index, 0);
    EXPECT_EQ(secondary.sensorName, "Top coil");
    ASSERT_EQ(secondary.points.size(), 3u);
    EXPECT_EQ(secondary.points[1].pathReading, 202);

    EXPECT_EQ(lib->calibration(501, "Rear LED").points.size(), 2u);
    EXPECT_THROW(lib->calibration(501, "Side LED"), LibraryError);
    EXPECT_THROW(lib->calibration(999, "Front LED"), LibraryError);
}

TEST_P(LibraryQueryTest, UploadBlocksAreOneValidatorsRecordsOfOneUpload)
{
    const std::vector<HistoryLine> h = lib->history(501);
    ASSERT_EQ(h.size(), 2u);
    // The second upload holds t 7, 8 (stored by the first) and 9, 10; 502 is in the first upload only.
    const UploadBlocks second = lib->uploadBlocks(501, h[1].uploadId);
    ASSERT_EQ(second.blocks.size(), 4u);
    for (std::uint32_t k = 0; k < 4; ++k)
        EXPECT_EQ(second.blocks[k], block(501, 7 + k)) << "block " << k;
    EXPECT_EQ(second.sensorNames, (std::vector<std::string>{"  Front LED  ", "Rear LED", "Top coil"}));
    EXPECT_EQ(lib->uploadBlocks(501, h[0].uploadId).blocks.size(), 8u);
    EXPECT_EQ(lib->uploadBlocks(502, h[0].uploadId).blocks, std::vector<Blob>{block(502, 1)});
    EXPECT_TRUE(lib->uploadBlocks(502, h[1].uploadId).blocks.empty());

    int primary = -1;
    EXPECT_EQ(lib->sensorNames(501, &primary), (std::vector<std::string>{"Front LED", "Rear LED", "Top coil"}));
    EXPECT_EQ(primary, 2);
    EXPECT_TRUE(lib->sensorNames(999, &primary).empty());
    EXPECT_EQ(primary, 0);
}

TEST_P(LibraryQueryTest, HistoryAndCalibrationOfOneValidatorUseAnIndex)
{
    if (GetParam() == Db::Postgresql)
        lib->connection().script("SET enable_seqscan = off"); // tiny tables: ask whether an index can serve
    for (PlannedQuery q : {PlannedQuery::History, PlannedQuery::Calibration}) {
        const std::vector<std::string> plan = lib->plan(q, 501);
        std::string text;
        for (const std::string& line : plan)
            text += line + "\n";
        std::printf("%s", text.c_str());
        EXPECT_THAT(text, HasSubstr("records_key"));
        EXPECT_THAT(text, Not(HasSubstr("SCAN r\n"))) << "records read whole";
    }
}

TEST_P(LibraryTest, HostileTextIsStoredVerbatim)
{
    auto lib = open();
    UploadInfo info = upload("2026-02-01T00:00:00Z", "it's a \"card\"; DROP TABLE uploads; --.nrc");
    info.host = "O'Brien's host";
    info.user = "'; DROP TABLE records; --";
    info.sensorNames = {"Robert'); DROP TABLE record_sensors;--"};
    info.primarySensors = 1;
    UploadRows rows;
    rows.records = {logRow(77, 1, 0, "REJECT'--")};
    rows.records[0].sensors = {{false, 0, 1, 1, 1.0, 10, 20}};
    lib->addUpload(info, rows);
    auto reopened = open();
    const std::vector<HistoryLine> h = reopened->history(77);
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h[0].host, info.host);
    EXPECT_EQ(h[0].user, info.user);
    EXPECT_EQ(h[0].sourceFile, info.sourceFile);
    EXPECT_EQ(reopened->records(77, {"", std::string("REJECT'--")}).size(), 1u);
    EXPECT_EQ(reopened->calibration(77, info.sensorNames[0]).points.size(), 1u);
    EXPECT_EQ(count(*reopened, "records"), 1);
}

TEST_P(LibraryTest, StatisticsRecordsAreStoredOnceAndNameTheirValidators)
{
    auto lib = open();
    UploadRows rows;
    for (std::uint32_t s = 1; s <= 3; ++s) {
        StatsRow r;
        r.serial = 600 + s;
        r.block = block(600 + s, 0);
        r.firmware = "FW";
        r.notesIn = s * 100;
        rows.stats.push_back(r);
    }
    UploadInfo info = upload("2026-03-01T00:00:00Z");
    info.kind = UploadKind::Stats;
    EXPECT_EQ(lib->addUpload(info, rows).added, 3u);
    rows.stats[0].block[100] ^= 1; // the counters moved on
    const AddResult again = lib->addUpload(info, rows);
    EXPECT_EQ(again.records, 3u);
    EXPECT_EQ(again.added, 1u);
    EXPECT_EQ(count(*lib, "stats_records"), 4);
    EXPECT_EQ(lib->validators().size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Backends, LibraryTest, ::testing::Values(Db::Sqlite, Db::Postgresql), dbName);
INSTANTIATE_TEST_SUITE_P(Backends, LibraryQueryTest, ::testing::Values(Db::Sqlite, Db::Postgresql), dbName);

// Locations that cannot be a library: the message says why and never shows a password.
TEST(LibraryLocation, BadLocationsGiveAClearErrorWithThePasswordMasked)
{
    TempFolder folder;
    WriteFile(folder / "file", {1, 2, 3});
    struct Case {
        std::string location;
        std::string says;
    };
    const std::string socketFolder = (folder / "nothing-here").string();
    const Case cases[] = {
        {(folder / "file" / "lib").string(), "cannot be used"},
        {"postgresql://cardwright:s3cr%3Ft@/library?host=" + socketFolder, "cannot connect to the library"},
        {"postgres://cardwright:s3cr3t@127.0.0.1:1/library?connect_timeout=3", "cannot connect to the library"},
        {"postgresql:///library?host=" + socketFolder + "&password=s3cr%3Ft", "cannot connect to the library"},
        {"", "no library location"},
    };
    for (const Case& c : cases) {
        try {
            openLibrary(c.location);
            ADD_FAILURE() << c.location << " opened";
        } catch (const LibraryError& e) {
            const std::string message = e.what();
            EXPECT_THAT(message, HasSubstr(c.says)) << c.location;
            EXPECT_THAT(message, Not(HasSubstr("s3cr"))) << message;
            if (c.location.find("s3cr") != std::string::npos) {
                EXPECT_THAT(message, HasSubstr("***")) << message;
            }
        }
    }
}

TEST(LibraryLocation, MaskLocationHidesOnlyThePassword)
{
    EXPECT_EQ(maskLocation("postgresql://ann:pw@db.example:5432/cards"), "postgresql://ann:***@db.example:5432/cards");
    EXPECT_EQ(maskLocation("postgresql://ann@db/cards?password=pw&sslmode=require"),
              "postgresql://ann@db/cards?password=***&sslmode=require");
    EXPECT_EQ(maskLocation("postgresql://ann@db/cards"), "postgresql://ann@db/cards");
    EXPECT_EQ(maskLocation("/home/ann/library"), "/home/ann/library");
}

} // namespace
} // namespace cw::test
