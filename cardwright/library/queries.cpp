// The library's read side: one validator across all uploads. Every statement runs unchanged on both
// databases; those that take one validator start from records_key (serial first).
#include "library/library.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace cw::library {

namespace {

// Answers questions about validators from the stored records: a summary line for each, its history
// by upload, filtered records, one sensor's calibration over time and the raw blocks of one
// upload. Each Library method runs its work inside guarded() and copies rows by column position,
// so a SELECT list and the row[n] reads that go with it must change together. Records reach
// uploads by two paths: upload_records links a record to every upload that holds it,
// first_upload_id to the one that stored it first. calibration() and sensorNames() both read the
// names of the validator's latest upload, so a list entry number means the same in both.
const char* const kHistorySql =
    "SELECT u.id, u.uploaded_at, u.kind, u.source_file, u.host, u.user_name, COUNT(*),"
    " SUM(CASE WHEN r.first_upload_id = u.id THEN 1 ELSE 0 END),"
    " SUM(CASE WHEN r.outcome = 'credit' THEN 1 ELSE 0 END),"
    " SUM(CASE WHEN r.outcome = 'credit' AND r.credit_value IS NOT NULL THEN r.credit_value ELSE 0 END),"
    " SUM(CASE WHEN r.outcome = 'reject' THEN 1 ELSE 0 END)"
    " FROM records r JOIN upload_records ur ON ur.record_id = r.id JOIN uploads u ON u.id = ur.upload_id"
    " WHERE r.serial = ?"
    " GROUP BY u.id, u.uploaded_at, u.kind, u.source_file, u.host, u.user_name ORDER BY u.uploaded_at, u.id";

// Groups by upload as well as type, so one query serves every history line; history() hands each
// row to its line by upload id.
const char* const kHistoryTypesSql =
    "SELECT ur.upload_id, r.type_name, COUNT(*) FROM records r JOIN upload_records ur ON ur.record_id = r.id"
    " WHERE r.serial = ? GROUP BY ur.upload_id, r.type_name";

const char* const kHistoryReasonsSql =
    "SELECT ur.upload_id, r.reject_reason, COUNT(*) FROM records r JOIN upload_records ur ON ur.record_id = r.id"
    " WHERE r.serial = ? AND r.outcome = 'reject' GROUP BY ur.upload_id, r.reject_reason";

// Joins uploads through first_upload_id, not upload_records, so a record held by five uploads
// still gives one point. The key of record_sensors allows one row per record, kind and sensor.
const char* const kCalibrationSql =
    "SELECT r.time_index, r.type_name, u.uploaded_at, s.path_reading, s.path_target, s.gain"
    " FROM records r JOIN record_sensors s ON s.record_id = r.id JOIN uploads u ON u.id = r.first_upload_id"
    " WHERE r.serial = ? AND s.secondary = ? AND s.sensor = ? ORDER BY r.time_index, r.id";

// The latest upload that holds a record of one validator: the one whose sensor names count.
const char* const kLatestUploadSql =
    "SELECT u.id, u.primary_sensors FROM records r JOIN upload_records ur ON ur.record_id = r.id"
    " JOIN uploads u ON u.id = ur.upload_id WHERE r.serial = ? ORDER BY u.uploaded_at DESC, u.id DESC"
    " LIMIT 1";

const char* const kSensorNamesSql = "SELECT name FROM upload_sensor_names WHERE upload_id = ? ORDER BY entry";

// Each byte gives exactly two digits, with a leading zero where needed: 0x0a becomes "0a", so a
// 32-byte SHA-256 is 64 characters. The third char of the buffer holds the terminator.
std::string hex(const Blob& bytes)
{
    std::string out;
    char digits[3];
    for (std::uint8_t b : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", b);
        out += digits;
    }
    return out;
}

// Strips spaces only, not tabs or line ends. For "  ab " the first kept position is 2 and the last
// 3, so the length is 3 - 2 + 1 = 2; a text of nothing but spaces comes back empty.
std::string trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Most frequent first, then by name; at most `limit` entries.
std::vector<Count> ranked(std::vector<Count> counts, std::size_t limit)
{
    // The name decides between equal counts, so the order, and which entries a limit cuts off,
    // does not depend on the order the database returned the groups in.
    std::sort(counts.begin(), counts.end(), [](const Count& a, const Count& b) {
        return a.count != b.count ? a.count > b.count : a.name < b.name;
    });
    if (counts.size() > limit)
        counts.resize(limit);
    return counts;
}

// Nine digits at most: 999999999 still fits an int, so the std::stoi and std::stol calls that
// follow this test cannot overflow. A sign, a space or a tenth digit makes the text count as a
// name instead.
bool isNumber(const std::string& text)
{
    return !text.empty() && text.size() <= 9 && std::all_of(text.begin(), text.end(), [](char c) {
        return c >= '0' && c <= '9';
    });
}

// Returns whatever work returns and turns any std::exception from it, database or conversion error
// alike, into a LibraryError whose message has gone through maskPassword(). The return type is
// deduced, so all return statements of one lambda must agree on it.
template <typename Work>
auto guarded(const std::string& location, Work work)
{
    try {
        return work();
    } catch (const std::exception& e) {
        throw LibraryError(maskPassword(e.what(), location));
    }
}

} // namespace

std::vector<ValidatorSummary> Library::validators()
{
    return guarded(location_, [&] {
        std::vector<ValidatorSummary> out;
        // The LEFT JOINs keep a validator that has no row in records, with both counts 0. The
        // joins give one row per pair of record and upload, hence DISTINCT: ten records that are
        // each in two uploads make 20 rows but count as 10 records and 2 uploads.
        const char* sql =
            "SELECT v.serial, v.last_firmware, v.last_dataset, MIN(u.uploaded_at), MAX(u.uploaded_at),"
            " COUNT(DISTINCT u.id), COUNT(DISTINCT r.id)"
            " FROM validators v LEFT JOIN records r ON r.serial = v.serial"
            " LEFT JOIN upload_records ur ON ur.record_id = r.id LEFT JOIN uploads u ON u.id = ur.upload_id"
            " GROUP BY v.serial, v.last_firmware, v.last_dataset ORDER BY v.serial";
        for (const Row& row : db_->query(sql)) {
            ValidatorSummary v;
            v.serial = static_cast<std::uint32_t>(row[0].asInt());
            v.firmware = row[1].asText();
            v.dataset = row[2].asText();
            v.firstSeen = row[3].asText();
            v.lastSeen = row[4].asText();
            v.uploads = row[5].asInt();
            v.records = row[6].asInt();
            out.push_back(std::move(v));
        }
        return out;
    });
}

// Builds the lines from three queries: the first makes one line per upload, in time order, and the
// other two add the type and reject reason counts to those lines. Only the records table is read,
// so an upload with nothing but statistics for this validator gets no line.
std::vector<HistoryLine> Library::history(std::uint32_t serial)
{
    return guarded(location_, [&] {
        std::vector<HistoryLine> out;
        // Maps an upload id to its position in out. A position stays valid while out grows, where
        // a pointer to an element would not.
        std::map<std::int64_t, std::size_t> line;
        for (const Row& row : db_->query(kHistorySql, {serial})) {
            HistoryLine h;
            h.uploadId = row[0].asInt();
            h.time = row[1].asText();
            h.kind = row[2].asText();
            h.sourceFile = row[3].asText();
            h.host = row[4].asText();
            h.user = row[5].asText();
            h.records = row[6].asInt();
            h.newRecords = row[7].asInt();
            h.credits = row[8].asInt();
            h.creditTotal = row[9].asReal();
            h.rejects = row[10].asInt();
            // The test avoids 0 / 0, which would give NaN for an upload without credits or
            // rejects. With 30 credits and 10 rejects the rate is 10 / 40 = 0.25.
            h.rejectRate = h.credits + h.rejects == 0
                               ? 0.0
                               : static_cast<double>(h.rejects) / static_cast<double>(h.credits + h.rejects);
            // Must come before the push_back: the size of out is then the position the new line is
            // about to take.
            line[h.uploadId] = out.size();
            out.push_back(std::move(h));
        }
        // Neither this query nor the next sorts its rows, so the map, not the row order, finds the
        // line.
        for (const Row& row : db_->query(kHistoryTypesSql, {serial}))
            out[line.at(row[0].asInt())].types.push_back({row[1].asText(), row[2].asInt()});
        for (const Row& row : db_->query(kHistoryReasonsSql, {serial}))
            out[line.at(row[0].asInt())].rejectReasons.push_back({row[1].asText(), row[2].asInt()});
        for (HistoryLine& h : out) {
            h.types = ranked(std::move(h.types), h.types.size());
            h.rejectReasons = ranked(std::move(h.rejectReasons), 3);
        }
        return out;
    });
}

// Starts from a fixed statement and appends conditions, with params growing in the same order as
// the ? marks. The time compared is that of the upload that first stored the record: one stored in
// January and uploaded again in March is left out when since lies in February.
std::vector<StoredRecord> Library::records(std::uint32_t serial, const RecordFilter& filter)
{
    return guarded(location_, [&] {
        std::string sql =
            "SELECT r.serial, r.time_index, r.record_type, r.type_name, r.event_code, r.detail, r.firmware,"
            " r.dataset, u.uploaded_at, r.hash FROM records r JOIN uploads u ON u.id = r.first_upload_id"
            " WHERE r.serial = ? AND u.uploaded_at >= ?";
        // An empty since needs no statement of its own, as every text compares greater than or
        // equal to the empty string.
        Params params{serial, filter.since};
        if (filter.type) {
            // All digits means a type code, so a type name made only of digits cannot be asked for
            // by name. Other texts are compared without regard to case, by upper-casing both
            // sides.
            if (isNumber(*filter.type)) {
                sql += " AND r.record_type = ?";
                params.emplace_back(static_cast<std::int64_t>(std::stol(*filter.type)));
            } else {
                sql += " AND UPPER(r.type_name) = UPPER(?)";
                params.emplace_back(*filter.type);
            }
        }
        // The id settles the order of records that share a time index.
        sql += " ORDER BY r.time_index, r.id";
        std::vector<StoredRecord> out;
        for (const Row& row : db_->query(sql, params)) {
            StoredRecord r;
            r.serial = static_cast<std::uint32_t>(row[0].asInt());
            r.timeIndex = static_cast<std::uint32_t>(row[1].asInt());
            r.recordType = static_cast<int>(row[2].asInt());
            r.typeName = row[3].asText();
            r.eventCode = static_cast<int>(row[4].asInt());
            r.detail = row[5].asText();
            r.firmware = row[6].asText();
            r.dataset = row[7].asText();
            r.firstSeen = row[8].asText();
            r.hash = hex(row[9].asBlob());
            out.push_back(std::move(r));
        }
        return out;
    });
}

// Resolves the sensor to a list entry first, then the entry to a kind and an index within that
// kind, which is how record_sensors is keyed. Throws when the validator has no records or the
// sensor matches neither a name nor a number.
CalibrationSeries Library::calibration(std::uint32_t serial, const std::string& sensor)
{
    return guarded(location_, [&] {
        // The names come from the latest upload that holds a record of the validator.
        const std::vector<Row> upload = db_->query(kLatestUploadSql, {serial});
        if (upload.empty())
            throw LibraryError("the library holds no records of validator " + std::to_string(serial));
        const std::int64_t uploadId = upload[0][0].asInt();
        const int primary = static_cast<int>(upload[0][1].asInt());
        std::vector<std::string> names;
        for (const Row& row : db_->query(kSensorNamesSql, {uploadId}))
            names.push_back(trimmed(row[0].asText()));

        int entry = -1;
        // Names are tried before numbers, so a sensor that is really named "3" wins over list
        // entry 3. Where two entries share a name the first is taken, and the second can be
        // reached only by its number.
        const auto named = std::find(names.begin(), names.end(), trimmed(sensor));
        // Without the test for an empty text, a blank request would match the first unnamed entry
        // of the list.
        if (named != names.end() && !trimmed(sensor).empty())
            entry = static_cast<int>(named - names.begin());
        else if (isNumber(sensor))
            entry = std::stoi(sensor);
        if (entry < 0)
            throw LibraryError("validator " + std::to_string(serial) + " has no sensor named \"" + sensor + "\"");

        CalibrationSeries series;
        // The list holds the primary sensors first, then the secondary ones. With 8 primary
        // sensors, entry 5 is primary sensor 5 and entry 10 is secondary sensor 10 - 8 = 2.
        series.secondary = entry >= primary;
        series.index = series.secondary ? entry - primary : entry;
        // An entry given by number may lie past the end of the names; the series then has an empty
        // name.
        series.sensorName = static_cast<std::size_t>(entry) < names.size() ? names[static_cast<std::size_t>(entry)]
                                                                           : std::string();
        for (const Row& row : db_->query(kCalibrationSql, {serial, series.secondary ? 1 : 0, series.index})) {
            CalibrationPoint p;
            p.timeIndex = static_cast<std::uint32_t>(row[0].asInt());
            p.typeName = row[1].asText();
            p.firstSeen = row[2].asText();
            p.pathReading = static_cast<int>(row[3].asInt());
            p.pathTarget = static_cast<int>(row[4].asInt());
            p.gain = row[5].asReal();
            series.points.push_back(p);
        }
        return series;
    });
}

std::vector<std::string> Library::sensorNames(std::uint32_t serial, int* primarySensors)
{
    return guarded(location_, [&] {
        std::vector<std::string> names;
        const std::vector<Row> upload = db_->query(kLatestUploadSql, {serial});
        // Set even when the validator is unknown, so the caller's variable does not keep an old
        // value.
        if (primarySensors != nullptr)
            *primarySensors = upload.empty() ? 0 : static_cast<int>(upload[0][1].asInt());
        // Blank names stay in the list, since a name's position is its entry number.
        if (!upload.empty())
            for (const Row& row : db_->query(kSensorNamesSql, {upload[0][0].asInt()}))
                names.push_back(trimmed(row[0].asText()));
        return names;
    });
}

// Names are returned untrimmed, unlike in sensorNames(). They are looked up by upload alone, so
// they can be present even when the upload has no blocks of this validator.
UploadBlocks Library::uploadBlocks(std::uint32_t serial, std::int64_t uploadId)
{
    return guarded(location_, [&] {
        UploadBlocks out;
        for (const Row& row : db_->query(kSensorNamesSql, {uploadId}))
            out.sensorNames.push_back(row[0].asText());
        for (const Row& row : db_->query("SELECT r.raw FROM records r JOIN upload_records ur ON ur.record_id = r.id"
                                         " WHERE r.serial = ? AND ur.upload_id = ? ORDER BY r.time_index, r.id",
                                         {serial, uploadId}))
            out.blocks.push_back(row[0].asBlob());
        return out;
    });
}

std::vector<std::string> Library::plan(PlannedQuery query, std::uint32_t serial)
{
    return guarded(location_, [&] {
        if (query == PlannedQuery::History)
            return db_->plan(kHistorySql, {serial});
        // The two zeros only fill the sensor conditions, kind and index.
        return db_->plan(kCalibrationSql, {serial, 0, 0});
    });
}

} // namespace cw::library
