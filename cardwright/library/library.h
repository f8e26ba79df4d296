// The record library: every record of every upload kept once, in SQLite (a folder) or PostgreSQL (a
// postgresql:// connection string), with the queries that follow a validator across uploads.
//
// The library knows nothing of how a block is decoded: the caller hands it rows whose decoded columns it
// filled in (reports/library_rows.h does that for raw record files). A record is the same record when its
// serial number, time index and block hash (SHA-256 of the 1024 bytes) are; adding an upload stores only
// the records the library does not hold yet and links the upload to all of its records, in one
// transaction. Any failure, from a bad location to a lost server, throws LibraryError with a message for
// the user in which a password never appears.
#pragma once

#include "library/backend.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cw::library {

enum class UploadKind { Log, PacketLog, Stats };
std::string uploadKindName(UploadKind kind); // "log", "packet-log", "stats"

struct UploadInfo {
    std::string time; // UTC, "YYYY-MM-DDTHH:MM:SSZ": text order is time order
    UploadKind kind = UploadKind::Log;
    std::string host;
    std::string user;
    std::string sourceFile;
    std::uint32_t blocks = 0;                   // records the file held, blank ones included
    std::vector<std::string> sensorNames;       // the header's sensor names, list entry order
    int primarySensors = 0;                     // list entries below this name primary sensors
};

struct SensorRow {
    bool secondary = false;
    int index = 0; // from 0 within its kind
    int gainSetting1 = 0;
    int gainSetting2 = 0;
    double gain = 0.0;
    int pathReading = 0;
    int pathTarget = 0;
};

enum class Outcome { None, Credit, Reject };

struct LogRow {
    std::uint32_t serial = 0;
    std::uint32_t timeIndex = 0;
    Blob block; // the 1024 bytes
    int recordType = 0;
    int eventCode = 0;
    std::string typeName;
    std::string detail;
    std::string firmware;
    std::string dataset;
    Outcome outcome = Outcome::None;
    std::optional<double> creditValue; // a credit's note value, when the record gives one
    std::string rejectReason;          // a reject's reason
    std::vector<SensorRow> sensors;    // only where the record says something about calibration
};

struct StatsRow {
    std::uint32_t serial = 0;
    Blob block;
    std::string firmware;
    std::string dataset;
    std::uint32_t notesIn = 0;
    std::uint32_t rejectCount = 0;
    std::uint32_t fraudCount = 0;
    std::uint32_t jamCount = 0;
};

struct UploadRows {
    std::vector<LogRow> records;
    std::vector<StatsRow> stats;
    std::vector<Blob> packetBlocks; // packet-log traffic, kept as it came
};

struct AddResult {
    std::int64_t uploadId = 0;
    std::size_t records = 0;  // log and statistics records of the upload
    std::size_t added = 0;    // of them, the ones the library did not hold yet
};

struct ValidatorSummary {
    std::uint32_t serial = 0;
    std::string firmware; // of its latest record
    std::string dataset;
    std::string firstSeen; // time of the first and last upload that held a record of it
    std::string lastSeen;
    std::int64_t uploads = 0;
    std::int64_t records = 0;
};

struct Count {
    std::string name;
    std::int64_t count = 0;
};

// One upload as one validator's records in it add up.
struct HistoryLine {
    std::int64_t uploadId = 0;
    std::string time;
    std::string kind;
    std::string sourceFile;
    std::string host;
    std::string user;
    std::int64_t records = 0;
    std::int64_t newRecords = 0; // first stored by this upload
    std::vector<Count> types;    // by type name, most frequent first
    std::int64_t credits = 0;
    double creditTotal = 0.0;
    std::int64_t rejects = 0;
    double rejectRate = 0.0;          // rejects / (credits + rejects), 0 without either
    std::vector<Count> rejectReasons; // at most three, most frequent first
};

struct StoredRecord {
    std::uint32_t serial = 0;
    std::uint32_t timeIndex = 0;
    int recordType = 0;
    std::string typeName;
    int eventCode = 0;
    std::string detail;
    std::string firmware;
    std::string dataset;
    std::string firstSeen; // time of the upload that first stored it
    std::string hash;      // hexadecimal SHA-256 of the block
};

struct RecordFilter {
    std::string since;                // upload time, records first stored at or after it; empty: all
    std::optional<std::string> type;  // a type name or a decimal type code
};

struct CalibrationPoint {
    std::uint32_t timeIndex = 0;
    std::string typeName;
    std::string firstSeen;
    int pathReading = 0;
    int pathTarget = 0;
    double gain = 0.0;
};

struct CalibrationSeries {
    std::string sensorName; // as the latest upload names it, trimmed
    bool secondary = false;
    int index = 0;
    std::vector<CalibrationPoint> points; // in time index order
};

// One validator's records in one upload as their blocks, for decoding again.
struct UploadBlocks {
    std::vector<std::string> sensorNames; // the upload's header names, list entry order, as stored
    std::vector<Blob> blocks;             // in time index order
};

enum class PlannedQuery { History, Calibration };

class Library {
public:
    explicit Library(std::unique_ptr<Connection> connection, std::string location);

    // The location as it may be shown: a password masked.
    const std::string& location() const { return location_; }
    int schemaVersion();

    AddResult addUpload(const UploadInfo& upload, const UploadRows& rows);

    std::vector<ValidatorSummary> validators();
    std::vector<HistoryLine> history(std::uint32_t serial);
    std::vector<StoredRecord> records(std::uint32_t serial, const RecordFilter& filter);
    // sensor: a name from the header's list (spaces around it ignored) or a list entry number from 0.
    CalibrationSeries calibration(std::uint32_t serial, const std::string& sensor);
    // The names calibration() takes, trimmed, from the latest upload that holds a record of the validator;
    // entries from primarySensors on name secondary sensors. Empty for a validator the library lacks.
    std::vector<std::string> sensorNames(std::uint32_t serial, int* primarySensors = nullptr);
    // The validator's records that upload uploadId holds (a history line's uploadId); none for an upload
    // that holds none of them.
    UploadBlocks uploadBlocks(std::uint32_t serial, std::int64_t uploadId);

    // How the database runs a query for one validator, a line per step.
    std::vector<std::string> plan(PlannedQuery query, std::uint32_t serial);

    Connection& connection() { return *db_; }

private:
    std::unique_ptr<Connection> db_;
    std::string location_;
};

// location: empty for defaultLocation; "postgresql://..." or "postgres://..." for PostgreSQL; otherwise
// the folder that holds (or will hold) library.sqlite3. Brings the schema up to date.
std::unique_ptr<Library> openLibrary(const std::string& location, const std::string& defaultLocation = {});

// The current schema version and the steps that lead to it (schema.cpp).
inline constexpr int kSchemaVersion = 1;
void migrate(Connection& db);
int storedSchemaVersion(Connection& db);

} // namespace cw::library
