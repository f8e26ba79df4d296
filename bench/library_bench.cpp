// The record library on SQLite: adding a full 8190-record upload against inserting the same rows with a
// bare prepared statement in one transaction; bytes on disk per distinct raw record byte; history and
// calibration of one validator in a large library against the same queries in a library of one upload.
//
// Usage: library_bench [UPLOADS [POSTGRESQL_URL]]
//   UPLOADS: the large library's size in full uploads (default 12). With a connection string to an
//   empty database, the full upload is also measured there, against bare inserts through the same
//   connection.
#include "library/library.h"
#include "reports/library_rows.h"

#include "best_time.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

namespace {

namespace fs = std::filesystem;
using namespace cw::library;

constexpr std::size_t kRecords = 8190;
constexpr int kValidatorsPerCard = 8;

// A full audit-log card as a raw record file: mostly credits and rejects with eight primary and four
// secondary sensors, a few blank blocks; `first` is the serial number of the first of its validators and
// `stamp` where its time indices start.
cw::RawRecordFile fullCard(std::uint32_t first, std::uint32_t stamp, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    cw::RawRecordFile file;
    file.header.assign(1024, 0);
    file.header[15] = 0x01;
    std::memcpy(&file.header[40], "Front               Rear                ", 40);
    file.announced = kRecords;
    file.records.resize(kRecords * cw::kRecordBlockSize);
    const std::uint8_t types[] = {255, 255, 255, 0, 1, 9, 11, 10, 102, 116};
    for (std::size_t i = 0; i < kRecords; ++i) {
        std::uint8_t* b = &file.records[i * cw::kRecordBlockSize];
        for (std::size_t k = 0; k < cw::kRecordBlockSize; ++k)
            b[k] = static_cast<std::uint8_t>(rng());
        const std::uint32_t t = stamp + static_cast<std::uint32_t>(i);
        std::memcpy(b, &t, 4);
        const std::uint32_t serial = first + static_cast<std::uint32_t>(i % kValidatorsPerCard);
        b[4] = static_cast<std::uint8_t>(serial >> 24);
        b[5] = static_cast<std::uint8_t>(serial >> 16);
        b[6] = static_cast<std::uint8_t>(serial >> 8);
        b[7] = static_cast<std::uint8_t>(serial);
        std::memcpy(b + 8, "TK70 FW 4.10.002EUR01002SSP  ", 29);
        b[64] = 0;
        b[65] = 0;
        b[66] = 10;
        b[84] = types[rng() % std::size(types)];
        b[85] = static_cast<std::uint8_t>(1 + rng() % 16);
        b[86] = 8;
        b[87] = 4;
        if (i % 500 == 0)
            std::memset(b + 8, 0xFF, 4);
    }
    return file;
}

cw::LibraryUpload uploadOf(const cw::RawRecordFile& file, int n)
{
    cw::LibraryUpload upload = cw::libraryUpload(file, UploadKind::Log);
    char time[32];
    std::snprintf(time, sizeof time, "2026-01-%02dT10:00:00Z", 1 + n % 28);
    upload.info.time = time;
    upload.info.host = "bench";
    upload.info.user = "bench";
    upload.info.sourceFile = "card" + std::to_string(n) + ".nrc";
    return upload;
}

// The reference: the same rows into one plain table, one prepared INSERT per row, one transaction.
double bareInsertMs(const fs::path& folder, const UploadRows& rows)
{
    fs::create_directories(folder);
    sqlite3* db = nullptr;
    sqlite3_open((folder / "bare.sqlite3").c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; CREATE TABLE r (serial INTEGER, t INTEGER,"
                 " type INTEGER, code INTEGER, name TEXT, detail TEXT, firmware TEXT, dataset TEXT, raw BLOB)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO r VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)", -1, &insert, nullptr);
    const double ms = bestMilliseconds(1, [&] {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (const LogRow& row : rows.records) {
            sqlite3_bind_int64(insert, 1, row.serial);
            sqlite3_bind_int64(insert, 2, row.timeIndex);
            sqlite3_bind_int(insert, 3, row.recordType);
            sqlite3_bind_int(insert, 4, row.eventCode);
            sqlite3_bind_text(insert, 5, row.typeName.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 6, row.detail.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 7, row.firmware.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 8, row.dataset.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_blob(insert, 9, row.block.data(), static_cast<int>(row.block.size()), SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    });
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return ms;
}

std::uintmax_t libraryBytes(const fs::path& folder, Library& lib)
{
    lib.connection().script("PRAGMA wal_checkpoint(TRUNCATE)");
    std::uintmax_t total = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file())
            total += entry.file_size();
    return total;
}

// The full upload on PostgreSQL: addUpload against the same rows through one prepared INSERT.
void postgresqlUpload(const std::string& url, const cw::LibraryUpload& upload)
{
    auto lib = openLibrary(url);
    Connection& db = lib->connection();
    db.script("CREATE TABLE IF NOT EXISTS bare (serial BIGINT, t BIGINT, type INTEGER, code INTEGER, name TEXT,"
              " detail TEXT, firmware TEXT, dataset TEXT, raw BYTEA)");
    const double bareMs = bestMilliseconds(1, [&] {
        Transaction transaction(db);
        for (const LogRow& row : upload.rows.records)
            db.query("INSERT INTO bare VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                     {row.serial, row.timeIndex, row.recordType, row.eventCode, row.typeName, row.detail, row.firmware,
                      row.dataset, row.block});
        transaction.commit();
    });
    AddResult added;
    const double addMs = bestMilliseconds(1, [&] { added = lib->addUpload(upload.info, upload.rows); });
    const double repeatMs = bestMilliseconds(1, [&] { lib->addUpload(upload.info, upload.rows); });
    std::printf("postgresql: full upload, %zu records (%zu new): addUpload %.1f ms\n", added.records, added.added,
                addMs);
    std::printf("reference: bare prepared INSERT of the same rows in one transaction %.1f ms\n", bareMs);
    std::printf("ratio addUpload/bare: %.2f; the same upload again %.1f ms, ratio to bare %.2f\n", addMs / bareMs,
                repeatMs, repeatMs / bareMs);
}

struct QueryTimes {
    double historyMs;
    double calibrationMs;
};

QueryTimes queryTimes(Library& lib, std::uint32_t serial)
{
    std::size_t sink = 0;
    const double history = bestMilliseconds(5, [&] { sink += lib.history(serial).size(); });
    const double calibration = bestMilliseconds(5, [&] { sink += lib.calibration(serial, "Front").points.size(); });
    if (sink == 0)
        std::printf("(no rows)\n");
    return {history, calibration};
}

} // namespace

int main(int argc, char** argv)
{
    const int uploads = argc > 1 ? std::max(1, std::atoi(argv[1])) : 12;
    const fs::path root = fs::temp_directory_path() / ("cw-library-bench-" + std::to_string(getpid()));
    fs::remove_all(root);

    // A full upload into an empty library against the bare inserts of the same rows.
    const cw::LibraryUpload one = uploadOf(fullCard(100000, 1, 1), 0);
    const double bareMs = bareInsertMs(root / "bare", one.rows);
    auto small = openLibrary((root / "small").string());
    const auto start = std::chrono::steady_clock::now();
    const AddResult added = small->addUpload(one.info, one.rows);
    const double addMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const auto again = std::chrono::steady_clock::now();
    const AddResult repeated = small->addUpload(one.info, one.rows);
    const double repeatMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - again).count();
    std::printf("library_bench: full upload, %zu records (%zu new): addUpload %.1f ms\n", added.records, added.added,
                addMs);
    std::printf("reference: bare prepared INSERT of the same rows in one transaction %.1f ms\n", bareMs);
    std::printf("ratio addUpload/bare: %.2f\n", addMs / bareMs);
    std::printf("the same upload again (%zu new): %.1f ms, ratio to bare %.2f\n", repeated.added, repeatMs,
                repeatMs / bareMs);

    // A large library: each card from validators of its own, each added twice as a repeated upload would be.
    auto large = openLibrary((root / "large").string());
    std::size_t distinct = 0;
    for (int u = 0; u < uploads; ++u) {
        const cw::LibraryUpload upload =
            uploadOf(fullCard(200000 + static_cast<std::uint32_t>(u) * kValidatorsPerCard, 1, 10 + u), u);
        distinct += large->addUpload(upload.info, upload.rows).added;
        if (u > 0) // the same card again, as a second upload of it would be
            large->addUpload(upload.info, upload.rows);
    }
    const std::uintmax_t bytes = libraryBytes(root / "large", *large);
    std::printf("large library: %d uploads, %zu distinct records, %.1f MB on disk\n", 2 * uploads - 1, distinct,
                static_cast<double>(bytes) / 1e6);
    std::printf("ratio bytes on disk/distinct raw record bytes: %.2f\n",
                static_cast<double>(bytes) / static_cast<double>(distinct * cw::kRecordBlockSize));

    const std::uint32_t serial = 200000 + static_cast<std::uint32_t>(uploads / 2) * kValidatorsPerCard;
    const QueryTimes big = queryTimes(*large, serial);
    const QueryTimes reference = queryTimes(*small, 100000);
    std::printf("one validator (%zu records) in the large library: history %.2f ms, calibration %.2f ms\n",
                large->records(serial, {}).size(), big.historyMs, big.calibrationMs);
    std::printf("reference: the same validator size in the one-upload library: history %.2f ms, calibration %.2f ms\n",
                reference.historyMs, reference.calibrationMs);
    std::printf("ratio large/small: history %.2f, calibration %.2f (an index keeps both near 1)\n",
                big.historyMs / reference.historyMs, big.calibrationMs / reference.calibrationMs);
    for (const std::string& line : large->plan(PlannedQuery::History, serial))
        std::printf("  history plan: %s\n", line.c_str());
    for (const std::string& line : large->plan(PlannedQuery::Calibration, serial))
        std::printf("  calibration plan: %s\n", line.c_str());
    large.reset();
    small.reset();
    fs::remove_all(root);
    if (argc > 2)
        postgresqlUpload(argv[2], one);
    return 0;
}
