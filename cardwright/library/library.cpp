/*
 * Stores uploads of validator records in a database, keeping each distinct record once. A record
 * is identified by its serial, its time index (log records only) and the SHA-256 of its raw block;
 * one already held is looked up and linked to the new upload instead of being stored again.
 * addUpload writes in one transaction: the upload row first, since the rest needs its id, then log
 * records with their sensors and links, then statistics, packet blocks and finally the counts.
 * openLibrary picks the database, migrates its schema and hands out the Library.
 */
#include "library/library.h"

#include <openssl/evp.h>

#include <algorithm>
#include <map>
#include <set>
#include <span>
#include <tuple>

namespace cw::library {

namespace {

Blob sha256(const Blob& bytes)
{
    Blob digest(32);
    unsigned int length = 0;
    // EVP_Digest returns 1 on success. The hash is part of a record's key, so a failure must stop
    // the upload rather than let a wrong key be stored.
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 || length != 32)
        throw LibraryError("cannot compute a record hash");
    return digest;
}

// No outcome gives a null pointer, which optionalText turns into an SQL null.
const char* outcomeText(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Credit:
        return "credit";
    case Outcome::Reject:
        return "reject";
    case Outcome::None:
        break;
    }
    return nullptr;
}

Value optionalText(const char* text) { return text ? Value(text) : Value(); }

// Searching backwards from position 0 can match only at the start, so the rest of the text is not
// scanned.
bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// "(?, ?, ?), (?, ?, ?)" for rows of columns: one statement stores many rows, each value still bound.
std::string placeholderRows(std::size_t rows, std::size_t columns)
{
    // Zero rows give an empty string, which is no valid VALUES list, so callers must have at least
    // one row.
    std::string row = "(";
    for (std::size_t c = 0; c < columns; ++c)
        row += c == 0 ? "?" : ", ?";
    row += ")";
    std::string text;
    for (std::size_t r = 0; r < rows; ++r)
        text += (r == 0 ? "" : ", ") + row;
    return text;
}

// A log record of the upload on its way in: its id once stored or found, and whether it is new.
struct Pending {
    // Points into the caller's UploadRows, which must stay unchanged until the upload is stored.
    const LogRow* row;
    Blob hash;
    // 0 means not stored or found yet; storeRecords tests for it.
    std::int64_t id = 0;
    bool added = false;
};

using RecordKey = std::tuple<std::int64_t, std::int64_t, Blob>;

// Stores the records of batch the library does not hold and finds the ids of all of them: one INSERT
// for the batch, whose RETURNING names the rows it stored, and one SELECT for the others. Two entries of
// one key (the same block twice in one upload) get the same id; the first counts as added.
void storeRecords(Connection& db, std::span<Pending> batch, std::int64_t uploadId)
{
    // Entries are grouped by key, and only the first of a group adds parameters. A batch of 64
    // with one repeat gives 63 groups, so 63 rows of placeholders and 63 x 14 = 882 values; the
    // two must agree.
    std::map<RecordKey, std::vector<Pending*>> byKey;
    Params params;
    params.reserve(batch.size() * 14);
    for (Pending& p : batch) {
        const LogRow& row = *p.row;
        std::vector<Pending*>& same = byKey[RecordKey{row.serial, row.timeIndex, p.hash}];
        same.push_back(&p);
        if (same.size() > 1)
            continue;
        // The order follows the column list of the INSERT below. The reject reason is null for
        // other outcomes, so that its number is not taken for a reason.
        params.insert(params.end(),
                      {row.serial, row.timeIndex, p.hash, row.block, row.recordType, row.eventCode, row.typeName,
                       row.detail, row.firmware, row.dataset, optionalText(outcomeText(row.outcome)),
                       row.creditValue ? Value(*row.creditValue) : Value(),
                       row.outcome == Outcome::Reject ? Value(row.rejectReason) : Value(), uploadId});
    }
    // Rows are matched by the key they carry, not by position, as their order is not promised. The
    // whole group gets the id, but only its first entry is marked.
    auto assign = [&byKey](const std::vector<Row>& rows, bool added) {
        for (const Row& r : rows) {
            const auto it = byKey.find(RecordKey{r[1].asInt(), r[2].asInt(), r[3].asBlob()});
            if (it == byKey.end() || it->second.front()->id != 0)
                continue;
            for (Pending* p : it->second)
                p->id = r[0].asInt();
            it->second.front()->added = added;
        }
    };
    assign(db.query("INSERT INTO records (serial, time_index, hash, raw, record_type, event_code, type_name,"
                    " detail, firmware, dataset, outcome, credit_value, reject_reason, first_upload_id) VALUES " +
                        placeholderRows(byKey.size(), 14) +
                        " ON CONFLICT (serial, time_index, hash) DO NOTHING RETURNING id, serial, time_index, hash",
                    params),
           true);

    // DO NOTHING returns no row for a record already held, so keys still without an id are looked
    // up here. Each adds its condition and its three values in the same pass, which keeps the two
    // in step.
    std::string held;
    Params keys;
    for (const auto& [key, entries] : byKey) {
        if (entries.front()->id != 0)
            continue;
        held += held.empty() ? "(serial = ? AND time_index = ? AND hash = ?)" : " OR (serial = ? AND time_index = ? AND hash = ?)";
        keys.insert(keys.end(), {std::get<0>(key), std::get<1>(key), std::get<2>(key)});
    }
    // When the whole batch was new there is nothing to look up, and an empty condition would be
    // invalid SQL.
    if (!held.empty())
        assign(db.query("SELECT id, serial, time_index, hash FROM records WHERE " + held, keys), false);
    // A key that was neither inserted nor found may have been deleted by another connection in
    // between. The exception undoes the whole upload.
    for (const Pending& p : batch)
        if (p.id == 0)
            throw LibraryError("a record vanished while it was added");
}

// The sensors of the records that are new, many rows per statement.
void storeSensors(Connection& db, std::span<const Pending> records)
{
    constexpr std::size_t kBatch = 256;
    Params params;
    std::size_t rows = 0;
    // Sends the rows gathered so far and empties the list for the next batch: 300 sensors go as
    // 256 and 44. The last call may find nothing left, hence the check for zero.
    auto flush = [&] {
        if (rows == 0)
            return;
        db.query("INSERT INTO record_sensors (record_id, secondary, sensor, gain_setting1, gain_setting2, gain,"
                 " path_reading, path_target) VALUES " + placeholderRows(rows, 8) +
                     " ON CONFLICT (record_id, secondary, sensor) DO NOTHING",
                 params);
        params.clear();
        rows = 0;
    };
    for (const Pending& p : records) {
        // Unmarked entries were held before or repeat another entry of this upload, so their
        // sensors are not sent again.
        if (!p.added)
            continue;
        for (const SensorRow& s : p.row->sensors) {
            params.insert(params.end(), {p.id, s.secondary ? 1 : 0, s.index, s.gainSetting1, s.gainSetting2, s.gain,
                                         s.pathReading, s.pathTarget});
            if (++rows == kBatch)
                flush();
        }
    }
    flush();
}

// The upload's links to its records, a batch of them per statement.
void linkRecords(Connection& db, const char* table, const char* column, std::int64_t uploadId,
                 const std::vector<std::int64_t>& ids)
{
    constexpr std::size_t kBatch = 256;
    // 600 ids go as 256, 256 and 88; an empty list runs no statement.
    for (std::size_t first = 0; first < ids.size(); first += kBatch) {
        const std::size_t n = std::min(kBatch, ids.size() - first);
        Params params;
        params.reserve(n * 2);
        for (std::size_t i = first; i < first + n; ++i)
            params.insert(params.end(), {uploadId, ids[i]});
        // Table and column names cannot be bound as parameters, so they are joined into the text
        // and must be fixed names from the code. A record repeated in the upload gives the same
        // pair twice, which the conflict clause lets pass.
        db.query(std::string("INSERT INTO ") + table + " (upload_id, " + column + ") VALUES " +
                     placeholderRows(n, 2) + " ON CONFLICT DO NOTHING",
                 params);
    }
}

// Returns the id and whether the record is new. The INSERT yields an id only when it stored a row;
// on a conflict the SELECT finds the row by the same serial and hash.
std::pair<std::int64_t, bool> storeStats(Connection& db, const StatsRow& row, const Blob& hash, std::int64_t uploadId)
{
    const std::vector<Row> inserted = db.query(
        "INSERT INTO stats_records (serial, hash, raw, firmware, dataset, notes_in, reject_count, fraud_count,"
        " jam_count, first_upload_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
        " ON CONFLICT (serial, hash) DO NOTHING RETURNING id",
        {row.serial, hash, row.block, row.firmware, row.dataset, row.notesIn, row.rejectCount, row.fraudCount,
         row.jamCount, uploadId});
    if (!inserted.empty())
        return {inserted[0][0].asInt(), true};
    const std::vector<Row> found =
        db.query("SELECT id FROM stats_records WHERE serial = ? AND hash = ?", {row.serial, hash});
    if (found.empty())
        throw LibraryError("a statistics record vanished while it was added");
    return {found[0][0].asInt(), false};
}

// The validator's firmware and dataset follow its latest record (the highest time index seen).
void noteValidator(Connection& db, std::uint32_t serial, const std::string& firmware, const std::string& dataset,
                   std::int64_t timeIndex)
{
    // The comparison is strict: with 500 stored, 480 or another 500 changes nothing, while 520
    // replaces all three values. A validator known only from statistics carries -1, so a first log
    // record with index 0 or higher wins.
    db.query("INSERT INTO validators (serial, last_firmware, last_dataset, last_time_index) VALUES (?, ?, ?, ?)"
             " ON CONFLICT (serial) DO UPDATE SET last_firmware = excluded.last_firmware,"
             " last_dataset = excluded.last_dataset, last_time_index = excluded.last_time_index"
             " WHERE validators.last_time_index < excluded.last_time_index",
             {serial, firmware, dataset, timeIndex});
}

} // namespace

std::string uploadKindName(UploadKind kind)
{
    switch (kind) {
    case UploadKind::PacketLog:
        return "packet-log";
    case UploadKind::Stats:
        return "stats";
    case UploadKind::Log:
        break;
    }
    return "log";
}

Library::Library(std::unique_ptr<Connection> connection, std::string location)
    : db_(std::move(connection)), location_(std::move(location))
{
}

int Library::schemaVersion() { return storedSchemaVersion(*db_); }

AddResult Library::addUpload(const UploadInfo& upload, const UploadRows& rows)
{
    try {
        AddResult result;
        // Declared inside the try block, so an exception rolls the transaction back before the
        // handler below runs.
        Transaction transaction(*db_);
        const std::vector<Row> id = db_->query(
            "INSERT INTO uploads (uploaded_at, kind, host, user_name, source_file, block_count, primary_sensors)"
            " VALUES (?, ?, ?, ?, ?, ?, ?) RETURNING id",
            {upload.time, uploadKindName(upload.kind), upload.host, upload.user, upload.sourceFile, upload.blocks,
             upload.primarySensors});
        result.uploadId = id.at(0).at(0).asInt();
        for (std::size_t i = 0; i < upload.sensorNames.size(); ++i)
            db_->query("INSERT INTO upload_sensor_names (upload_id, entry, name) VALUES (?, ?, ?)",
                       {result.uploadId, static_cast<std::int64_t>(i), upload.sensorNames[i]});

        // Records in key order, so that two connections adding overlapping uploads take their row locks in
        // the same order and never wait on each other in a circle.
        std::vector<Pending> logs;
        logs.reserve(rows.records.size());
        for (const LogRow& row : rows.records)
            logs.push_back({&row, sha256(row.block)});
        std::sort(logs.begin(), logs.end(), [](const Pending& a, const Pending& b) {
            return std::tie(a.row->serial, a.row->timeIndex, a.hash) < std::tie(b.row->serial, b.row->timeIndex, b.hash);
        });
        // Keeps an INSERT to at most 64 x 14 = 896 values; 150 records go as 64, 64 and 22. A
        // record repeated across two batches is found by the second batch's SELECT.
        constexpr std::size_t kRecordBatch = 64;
        for (std::size_t first = 0; first < logs.size(); first += kRecordBatch)
            storeRecords(*db_, std::span(logs).subspan(first, std::min(kRecordBatch, logs.size() - first)),
                         result.uploadId);
        // Must follow storeRecords, which sets the ids and the added marks it reads.
        storeSensors(*db_, logs);
        std::map<std::uint32_t, const LogRow*> latest;
        std::vector<std::int64_t> ids;
        for (const Pending& p : logs) {
            result.added += p.added ? 1 : 0;
            ids.push_back(p.id);
            // The sort puts a serial's highest time index last, so the last assignment leaves its
            // latest record.
            latest[p.row->serial] = p.row;
        }
        linkRecords(*db_, "upload_records", "record_id", result.uploadId, ids);
        // Counts entries, repeats included, while added counts rows stored: ten entries with one
        // repeat and four records already held give 10 and 5.
        result.records += logs.size();
        for (const auto& [serial, row] : latest)
            noteValidator(*db_, serial, row->firmware, row->dataset, row->timeIndex);

        std::vector<std::pair<Blob, const StatsRow*>> stats;
        for (const StatsRow& row : rows.stats)
            stats.emplace_back(sha256(row.block), &row);
        // Sorted by serial and hash, so that statistics rows are also locked in one order by all
        // connections.
        std::sort(stats.begin(), stats.end(), [](const auto& a, const auto& b) {
            return std::tie(a.second->serial, a.first) < std::tie(b.second->serial, b.first);
        });
        // The list is reused; log record ids left in it would be linked as statistics.
        ids.clear();
        for (const auto& [hash, row] : stats) {
            const auto [statsId, added] = storeStats(*db_, *row, hash, result.uploadId);
            result.added += added ? 1 : 0;
            ids.push_back(statsId);
            // A statistics record has no time index: it names a validator the library did not know, no more.
            db_->query("INSERT INTO validators (serial, last_firmware, last_dataset, last_time_index)"
                       " VALUES (?, ?, ?, -1) ON CONFLICT (serial) DO NOTHING",
                       {row->serial, row->firmware, row->dataset});
        }
        linkRecords(*db_, "upload_stats", "stats_id", result.uploadId, ids);
        result.records += stats.size();

        // The position counts from 0 and keeps the order of the blocks in the upload.
        for (std::size_t i = 0; i < rows.packetBlocks.size(); ++i)
            db_->query("INSERT INTO packet_blocks (upload_id, position, raw) VALUES (?, ?, ?)",
                       {result.uploadId, static_cast<std::int64_t>(i), rows.packetBlocks[i]});

        // The counts are known only now, so the upload row is completed last, still within the
        // transaction.
        db_->query("UPDATE uploads SET record_count = ?, new_count = ? WHERE id = ?",
                   {static_cast<std::int64_t>(result.records), static_cast<std::int64_t>(result.added),
                    result.uploadId});
        transaction.commit();
        return result;
    } catch (const std::exception& e) {
        throw LibraryError(maskPassword(e.what(), location_));
    }
}

std::unique_ptr<Library> openLibrary(const std::string& location, const std::string& defaultLocation)
{
    const std::string where = location.empty() ? defaultLocation : location;
    if (where.empty())
        throw LibraryError("no library location given");
    try {
        // Anything without one of the two PostgreSQL prefixes is taken as a folder for SQLite.
        std::unique_ptr<Connection> db = startsWith(where, "postgresql://") || startsWith(where, "postgres://")
                                             ? openPostgresql(where)
                                             : openSqlite(where);
        // Runs before the Library is made, so a caller never receives one whose migration threw;
        // the connection is then released by its unique_ptr.
        migrate(*db);
        return std::make_unique<Library>(std::move(db), maskLocation(where));
    } catch (const std::exception& e) {
        throw LibraryError(maskPassword(e.what(), where));
    }
}

} // namespace cw::library
