#include "library/library.h"

#include <openssl/evp.h>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

namespace cw::library {

namespace {

Blob sha256(const Blob& bytes)
{
    Blob digest(32);
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 || length != 32)
        throw LibraryError("cannot compute a record hash");
    return digest;
}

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

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// Inserts one log record unless the library holds it; its id and whether it is new.
std::pair<std::int64_t, bool> storeRecord(Connection& db, const LogRow& row, const Blob& hash, std::int64_t uploadId)
{
    const std::vector<Row> inserted = db.query(
        "INSERT INTO records (serial, time_index, hash, raw, record_type, event_code, type_name, detail, firmware,"
        " dataset, outcome, credit_value, reject_reason, first_upload_id)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
        " ON CONFLICT (serial, time_index, hash) DO NOTHING RETURNING id",
        {row.serial, row.timeIndex, hash, row.block, row.recordType, row.eventCode, row.typeName, row.detail,
         row.firmware, row.dataset, optionalText(outcomeText(row.outcome)),
         row.creditValue ? Value(*row.creditValue) : Value(),
         row.outcome == Outcome::Reject ? Value(row.rejectReason) : Value(), uploadId});
    if (!inserted.empty())
        return {inserted[0][0].asInt(), true};
    const std::vector<Row> found =
        db.query("SELECT id FROM records WHERE serial = ? AND time_index = ? AND hash = ?",
                 {row.serial, row.timeIndex, hash});
    if (found.empty())
        throw LibraryError("a record vanished while it was added");
    return {found[0][0].asInt(), false};
}

// "(?, ?, ?), (?, ?, ?)" for rows of columns: one statement stores many rows, each value still bound.
std::string placeholderRows(std::size_t rows, std::size_t columns)
{
    std::string row = "(";
    for (std::size_t c = 0; c < columns; ++c)
        row += c == 0 ? "?" : ", ?";
    row += ")";
    std::string text;
    for (std::size_t r = 0; r < rows; ++r)
        text += (r == 0 ? "" : ", ") + row;
    return text;
}

// A record's sensors in one statement: a round trip per record rather than per sensor.
void storeSensors(Connection& db, std::int64_t recordId, const std::vector<SensorRow>& sensors)
{
    if (sensors.empty())
        return;
    Params params;
    params.reserve(sensors.size() * 8);
    for (const SensorRow& s : sensors)
        params.insert(params.end(), {recordId, s.secondary ? 1 : 0, s.index, s.gainSetting1, s.gainSetting2, s.gain,
                                     s.pathReading, s.pathTarget});
    db.query("INSERT INTO record_sensors (record_id, secondary, sensor, gain_setting1, gain_setting2, gain,"
             " path_reading, path_target) VALUES " + placeholderRows(sensors.size(), 8) +
                 " ON CONFLICT (record_id, secondary, sensor) DO NOTHING",
             params);
}

// The upload's links to its records, a batch of them per statement.
void linkRecords(Connection& db, const char* table, const char* column, std::int64_t uploadId,
                 const std::vector<std::int64_t>& ids)
{
    constexpr std::size_t kBatch = 256;
    for (std::size_t first = 0; first < ids.size(); first += kBatch) {
        const std::size_t n = std::min(kBatch, ids.size() - first);
        Params params;
        params.reserve(n * 2);
        for (std::size_t i = first; i < first + n; ++i)
            params.insert(params.end(), {uploadId, ids[i]});
        db.query(std::string("INSERT INTO ") + table + " (upload_id, " + column + ") VALUES " +
                     placeholderRows(n, 2) + " ON CONFLICT DO NOTHING",
                 params);
    }
}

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
        std::vector<std::pair<Blob, const LogRow*>> logs;
        for (const LogRow& row : rows.records)
            logs.emplace_back(sha256(row.block), &row);
        std::sort(logs.begin(), logs.end(), [](const auto& a, const auto& b) {
            return std::tie(a.second->serial, a.second->timeIndex, a.first) <
                   std::tie(b.second->serial, b.second->timeIndex, b.first);
        });
        std::map<std::uint32_t, const LogRow*> latest;
        std::vector<std::int64_t> ids;
        for (const auto& [hash, row] : logs) {
            const auto [recordId, added] = storeRecord(*db_, *row, hash, result.uploadId);
            if (added) {
                storeSensors(*db_, recordId, row->sensors);
                ++result.added;
            }
            ids.push_back(recordId);
            latest[row->serial] = row;
        }
        linkRecords(*db_, "upload_records", "record_id", result.uploadId, ids);
        result.records += logs.size();
        for (const auto& [serial, row] : latest)
            noteValidator(*db_, serial, row->firmware, row->dataset, row->timeIndex);

        std::vector<std::pair<Blob, const StatsRow*>> stats;
        for (const StatsRow& row : rows.stats)
            stats.emplace_back(sha256(row.block), &row);
        std::sort(stats.begin(), stats.end(), [](const auto& a, const auto& b) {
            return std::tie(a.second->serial, a.first) < std::tie(b.second->serial, b.first);
        });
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

        for (std::size_t i = 0; i < rows.packetBlocks.size(); ++i)
            db_->query("INSERT INTO packet_blocks (upload_id, position, raw) VALUES (?, ?, ?)",
                       {result.uploadId, static_cast<std::int64_t>(i), rows.packetBlocks[i]});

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
        std::unique_ptr<Connection> db = startsWith(where, "postgresql://") || startsWith(where, "postgres://")
                                             ? openPostgresql(where)
                                             : openSqlite(where);
        migrate(*db);
        return std::make_unique<Library>(std::move(db), maskLocation(where));
    } catch (const std::exception& e) {
        throw LibraryError(maskPassword(e.what(), where));
    }
}

} // namespace cw::library
