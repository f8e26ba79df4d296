// The library's schema, one step per version. A step runs in the transaction that records its version,
// so a library is always at one version; a new version is one more entry in kSteps.
#include "library/library.h"

#include <array>
#include <string>

namespace cw::library {

namespace {

// {key}, {blob} and {real} stand for the type names of the connection's database, {key ordered} for
// what makes a table of (mostly) key columns one tree.
std::string typed(std::string sql, const Connection& db)
{
    // The closing brace is part of each word, so {key} does not match the start of {key ordered}.
    // With SQLite, "id {key}" becomes "id INTEGER PRIMARY KEY".
    const std::pair<const char*, std::string> words[] = {
        {"{key}", db.autoKeyType()}, {"{blob}", db.blobType()}, {"{real}", db.realType()},
        {"{key ordered}", db.keyOrderedTable()}};
    // The search resumes where the replacement was put in, not behind it, so a type name must not
    // contain the word it replaces, or the loop would not end.
    for (const auto& [word, type] : words)
        for (std::size_t p = sql.find(word); p != std::string::npos; p = sql.find(word, p))
            sql.replace(p, std::string(word).size(), type);
    return sql;
}

// Records and uploads are many to many: records holds each block once, upload_records links it to
// its uploads, and the index upload_records_record serves that link from the record's side. The
// statistics tables repeat the pattern. outcome, credit_value and reject_reason may be NULL, as
// not every record has them. Tables stand before those that reference them. A library that has
// recorded version 1 does not run this text again, so a change here reaches new libraries only;
// existing ones need a further step.
const char* const kVersion1 = R"(
CREATE TABLE uploads (
    id {key},
    uploaded_at TEXT NOT NULL,
    kind TEXT NOT NULL,
    host TEXT NOT NULL,
    user_name TEXT NOT NULL,
    source_file TEXT NOT NULL,
    block_count BIGINT NOT NULL,
    record_count BIGINT NOT NULL DEFAULT 0,
    new_count BIGINT NOT NULL DEFAULT 0,
    primary_sensors INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE upload_sensor_names (
    upload_id BIGINT NOT NULL REFERENCES uploads(id),
    entry INTEGER NOT NULL,
    name TEXT NOT NULL,
    PRIMARY KEY (upload_id, entry)
);
CREATE TABLE validators (
    serial BIGINT PRIMARY KEY,
    last_firmware TEXT NOT NULL,
    last_dataset TEXT NOT NULL,
    last_time_index BIGINT NOT NULL
);
CREATE TABLE records (
    id {key},
    serial BIGINT NOT NULL,
    time_index BIGINT NOT NULL,
    hash {blob} NOT NULL,
    raw {blob} NOT NULL,
    record_type INTEGER NOT NULL,
    event_code INTEGER NOT NULL,
    type_name TEXT NOT NULL,
    detail TEXT NOT NULL,
    firmware TEXT NOT NULL,
    dataset TEXT NOT NULL,
    outcome TEXT,
    credit_value {real},
    reject_reason TEXT,
    first_upload_id BIGINT NOT NULL REFERENCES uploads(id)
);
CREATE UNIQUE INDEX records_key ON records (serial, time_index, hash);
CREATE TABLE upload_records (
    upload_id BIGINT NOT NULL REFERENCES uploads(id),
    record_id BIGINT NOT NULL REFERENCES records(id),
    PRIMARY KEY (upload_id, record_id)
){key ordered};
CREATE INDEX upload_records_record ON upload_records (record_id, upload_id);
CREATE TABLE record_sensors (
    record_id BIGINT NOT NULL REFERENCES records(id),
    secondary INTEGER NOT NULL,
    sensor INTEGER NOT NULL,
    gain_setting1 INTEGER NOT NULL,
    gain_setting2 INTEGER NOT NULL,
    gain {real} NOT NULL,
    path_reading INTEGER NOT NULL,
    path_target INTEGER NOT NULL,
    PRIMARY KEY (record_id, secondary, sensor)
){key ordered};
CREATE TABLE stats_records (
    id {key},
    serial BIGINT NOT NULL,
    hash {blob} NOT NULL,
    raw {blob} NOT NULL,
    firmware TEXT NOT NULL,
    dataset TEXT NOT NULL,
    notes_in BIGINT NOT NULL,
    reject_count BIGINT NOT NULL,
    fraud_count BIGINT NOT NULL,
    jam_count BIGINT NOT NULL,
    first_upload_id BIGINT NOT NULL REFERENCES uploads(id)
);
CREATE UNIQUE INDEX stats_records_key ON stats_records (serial, hash);
CREATE TABLE upload_stats (
    upload_id BIGINT NOT NULL REFERENCES uploads(id),
    stats_id BIGINT NOT NULL REFERENCES stats_records(id),
    PRIMARY KEY (upload_id, stats_id)
){key ordered};
CREATE TABLE packet_blocks (
    upload_id BIGINT NOT NULL REFERENCES uploads(id),
    position INTEGER NOT NULL,
    raw {blob} NOT NULL,
    PRIMARY KEY (upload_id, position)
);
)";

// Step n brings the schema from version n - 1 to n.
const std::array<const char*, kSchemaVersion> kSteps = {kVersion1};

} // namespace

// The table must exist, which is why migrate() creates it first. MAX over an empty table still
// returns one row, holding NULL, so a new library's version is that NULL read as an integer.
int storedSchemaVersion(Connection& db)
{
    const std::vector<Row> rows = db.query("SELECT MAX(version) FROM schema_version");
    return rows.empty() ? 0 : static_cast<int>(rows[0][0].asInt());
}

// Runs the steps the library has not had yet, all in one transaction; for a library that is up to
// date the loop does nothing.
void migrate(Connection& db)
{
    static_assert(kSchemaVersion >= 1);
    Transaction transaction(db);
    // The lock comes before the version is read. If two programs open a new library at once, the
    // second then reads the version the first has committed and does not create the tables again.
    db.lockSchema();
    db.script("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    const int stored = storedSchemaVersion(db);
    // A library written by a later program is refused before any step runs, since its tables may
    // differ from what these queries expect.
    if (stored > static_cast<int>(kSteps.size()))
        throw LibraryError("the library has schema version " + std::to_string(stored) +
                           ", newer than this program knows (" + std::to_string(kSteps.size()) + ")");
    // Version 1 is kSteps[0]. kSchemaVersion sets the size of the array, so raising it without
    // adding the step leaves a null pointer there, from which typed() cannot get a string.
    for (int version = stored + 1; version <= static_cast<int>(kSteps.size()); ++version) {
        db.script(typed(kSteps[static_cast<std::size_t>(version - 1)], db));
        // Adds a row instead of updating one, so the table keeps a row for each step and
        // MAX(version) is the current one.
        db.query("INSERT INTO schema_version (version) VALUES (?)", {version});
    }
    transaction.commit();
}

} // namespace cw::library
