// Uploads and imports of cardwright-cli go into the record library by themselves: an upload against the
// simulated KP7 is in the validator's history with the station's host and user, the same upload again adds
// no record, a library that cannot be used leaves the upload done with a warning, and
// CARDWRIGHT_LIBRARY=off writes no library at all.
#include "card_maker.h"
#include "library/library.h"
#include "reports/raw_record_file.h"
#include "support/cli_run.h"
#include "station/sim_card.h"

#include <gmock/gmock.h>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <set>

namespace cw::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using kp7sim::Slot;

std::uint32_t serialOf(const std::uint8_t* b)
{
    return std::uint32_t(b[4]) << 24 | std::uint32_t(b[5]) << 16 | std::uint32_t(b[6]) << 8 | b[7];
}

// The validators of a raw record file with their non-blank record counts.
std::map<std::uint32_t, std::size_t> validatorsOf(const fs::path& path)
{
    RawRecordFile file;
    std::string error;
    EXPECT_TRUE(loadRawRecordFile(path, file, error)) << error;
    std::map<std::uint32_t, std::size_t> out;
    for (std::size_t i = 0; i < file.recordCount(); ++i) {
        const std::uint8_t* r = file.record(i).data();
        if (!(r[8] == 0xFF && r[9] == 0xFF && r[10] == 0xFF && r[11] == 0xFF))
            ++out[serialOf(r)];
    }
    return out;
}

std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class LibraryIntakeCli : public SimCard {
protected:
    CliRun Cli(const std::string& arguments, const std::string& environment = "")
    {
        return RunCli(dir, arguments, "", environment);
    }
    std::string Path(const std::string& name) { return "'" + (dir / name).string() + "'"; }
    fs::path Data() { return dir / "CardwrightData"; }
    std::vector<fs::path> Kept()
    {
        std::vector<fs::path> files;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(Data() / "uploads", ec))
            files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        return files;
    }
    // Every upload of the library in the data folder: kind, host, user, file and new records.
    std::vector<library::Row> Uploads()
    {
        return library::openLibrary(Data().string())
            ->connection()
            .query("SELECT kind, host, user_name, source_file, new_count FROM uploads ORDER BY id");
    }
};

TEST_F(LibraryIntakeCli, AnUploadIsInTheHistoryOnceWithItsStationAndAgainAddsNothing)
{
    Insert(Slot::A, cardmaker::MakeLogCard({30, 0, 8190, 2}), "card");
    const CliRun first = Cli("upload log --out " + Path("log.nrc"));
    ASSERT_EQ(first.status, 0) << first.err;
    const auto validators = validatorsOf(dir / "log.nrc");
    ASSERT_EQ(validators.size(), 2u);
    std::size_t total = 0;
    for (const auto& [serial, count] : validators)
        total += count;
    EXPECT_THAT(first.err, HasSubstr("library: " + std::to_string(total) + " new records\n"));
    EXPECT_THAT(first.out, Not(HasSubstr("library:"))) << "standard output keeps the upload's own lines";
    ASSERT_EQ(Kept().size(), 1u);
    EXPECT_TRUE(fs::exists(Data() / "library.sqlite3"));

    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    const std::string user = getpwuid(geteuid())->pw_name;
    const auto& [serial, count] = *validators.begin();
    const CliRun history = Cli("library history " + std::to_string(serial) + " --json");
    ASSERT_EQ(history.status, 0) << history.err;
    for (const std::string& part :
         {std::string("\"kind\":\"log\""), "\"file\":\"" + Kept()[0].string() + "\"", "\"host\":\"" + std::string(host) + "\"",
          "\"user\":\"" + user + "\"", "\"records\":" + std::to_string(count) + ",\"newRecords\":" +
                                           std::to_string(count) + ","})
        EXPECT_THAT(history.out, HasSubstr(part));

    // The same card again: a second upload of the same records, none of them new.
    const CliRun again = Cli("upload log --out " + Path("log2.nrc"));
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_THAT(again.err, HasSubstr("library: 0 new records\n"));
    const CliRun twice = Cli("library history " + std::to_string(serial) + " --json");
    EXPECT_EQ(occurrences(twice.out, "\"time\":"), 2u) << twice.out;
    EXPECT_THAT(twice.out, HasSubstr("\"records\":" + std::to_string(count) + ",\"newRecords\":0,"));
    const CliRun records = Cli("library records " + std::to_string(serial));
    EXPECT_THAT(records.out, HasSubstr("\n" + std::to_string(count) + " records\n"));

    // Quiet: the library is still filled, and nothing is said.
    const CliRun quiet = Cli("--quiet upload log --out " + Path("log3.nrc"));
    ASSERT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_THAT(quiet.err, Not(HasSubstr("library")));
    EXPECT_EQ(Uploads().size(), 3u);
}

// Statistics and packet-log uploads and an imported file go in as well, each under its own kind; the
// import at the time its file was written and under its path.
TEST_F(LibraryIntakeCli, StatisticsPacketLogsAndImportsGoInUnderTheirKinds)
{
    const cardmaker::Bytes stats = cardmaker::MakeStatsCard({3});
    Insert(Slot::A, stats, "card");
    const CliRun statsUpload = Cli("upload stats --out " + Path("stats.json"));
    ASSERT_EQ(statsUpload.status, 0) << statsUpload.err;
    EXPECT_THAT(statsUpload.err, HasSubstr("library: 3 new records\n"));
    const std::uint32_t statsSerial = serialOf(&stats[cardmaker::kStatsRecordArea + 1024]);
    EXPECT_THAT(Cli("library validators").out, HasSubstr(std::to_string(statsSerial)));

    Insert(Slot::A, cardmaker::MakePacketLogCard({}), "card");
    const CliRun packets = Cli("upload log --out " + Path("packets.nrc"));
    ASSERT_EQ(packets.status, 0) << packets.err;
    EXPECT_THAT(packets.err, HasSubstr("library: 0 new records\n")) << "traffic blocks are no validator's records";

    cardmaker::Bytes saved = cardmaker::MakeLogCard({5, 0, 8190, 1, 7});
    saved.resize(7 * 1024, 0);
    WriteFile(dir / "saved.nrc", saved);
    fs::last_write_time(dir / "saved.nrc", fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
    const CliRun import = Cli("import " + Path("saved.nrc"));
    ASSERT_EQ(import.status, 0) << import.err;
    const std::size_t savedRecords = validatorsOf(dir / "saved.nrc").begin()->second;
    EXPECT_THAT(import.err, HasSubstr("library: " + std::to_string(savedRecords) + " new records\n"));

    const std::vector<library::Row> uploads = Uploads();
    ASSERT_EQ(uploads.size(), 3u);
    EXPECT_EQ(uploads[0][0].asText(), "stats");
    EXPECT_EQ(uploads[1][0].asText(), "packet-log");
    EXPECT_EQ(uploads[2][0].asText(), "log");
    EXPECT_EQ(uploads[2][3].asText(), (dir / "saved.nrc").string());
    EXPECT_EQ(uploads[2][4].asInt(), static_cast<std::int64_t>(savedRecords));
    const CliRun history = Cli("library history " + std::to_string(validatorsOf(dir / "saved.nrc").begin()->first));
    // Written 400 days ago: not this year's date (the upload time of the others).
    const std::string thisYear = std::to_string(1900 + [] {
        const std::time_t now = std::time(nullptr);
        std::tm tm{};
        gmtime_r(&now, &tm);
        return tm.tm_year;
    }());
    EXPECT_THAT(history.out, Not(HasSubstr(thisYear + "-"))) << history.out;
}

// A library that cannot be used never fails the upload: its files are written and kept, the exit status
// is that of the upload, and the user is warned (without the password of a connection string).
TEST_F(LibraryIntakeCli, AnUnusableLibraryLeavesTheUploadDoneWithAWarning)
{
    WriteFile(dir / "plain-file", {1, 2, 3});
    const struct {
        const char* name;
        std::string location;
    } cases[] = {
        {"a regular file", (dir / "plain-file").string()},
        {"a server that is not there", "postgresql://ann:pw-s3cret@/cards?host=" + (dir / "no-server").string()},
    };
    Insert(Slot::A, cardmaker::MakeLogCard({6, 0, 8190, 1}), "card");
    std::size_t kept = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string environment = "CARDWRIGHT_LIBRARY='" + c.location + "' ";
        fs::remove(dir / "log.nrc");
        const CliRun upload = Cli("upload log --out " + Path("log.nrc"), environment);
        EXPECT_EQ(upload.status, 0) << upload.err;
        EXPECT_THAT(upload.out, HasSubstr("6 records uploaded\nkept as "));
        EXPECT_THAT(upload.err, HasSubstr("warning: the record library could not take the upload: "));
        EXPECT_THAT(upload.err, Not(HasSubstr("s3cret")));
        EXPECT_THAT(upload.err, Not(HasSubstr("library: ")));
        EXPECT_EQ(ReadFile(dir / "log.nrc").size(), 8u * 1024u);
        EXPECT_EQ(ReadFile(Data() / "tmpRecords.rec"), ReadFile(dir / "log.nrc"));
        EXPECT_EQ(Kept().size(), ++kept);

        const CliRun import = Cli("import " + Path("log.nrc"), environment);
        EXPECT_EQ(import.status, 0) << import.err;
        EXPECT_THAT(import.out, HasSubstr("records: 6\n"));
        EXPECT_THAT(import.err, HasSubstr("warning: the record library could not take the upload: "));
    }
    EXPECT_EQ(ReadFile(dir / "plain-file"), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_FALSE(fs::exists(Data() / "library.sqlite3"));
}

TEST_F(LibraryIntakeCli, OffWritesNoLibrary)
{
    const std::string off = "CARDWRIGHT_LIBRARY=off ";
    Insert(Slot::A, cardmaker::MakeLogCard({6}), "card");
    const CliRun upload = Cli("upload log --out " + Path("log.nrc"), off);
    ASSERT_EQ(upload.status, 0) << upload.err;
    const CliRun import = Cli("import " + Path("log.nrc"), off);
    ASSERT_EQ(import.status, 0) << import.err;
    for (const CliRun* run : {&upload, &import})
        EXPECT_THAT(run->err, Not(HasSubstr("library")));
    EXPECT_EQ(Kept().size(), 1u);
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names.count("library.sqlite3"), 0u);
    EXPECT_EQ(names.count("off"), 0u) << "off is no folder name";

    const CliRun asked = Cli("library validators", off);
    EXPECT_EQ(asked.status, 1);
    EXPECT_THAT(asked.err, HasSubstr("turned off"));
}

} // namespace
} // namespace cw::test
