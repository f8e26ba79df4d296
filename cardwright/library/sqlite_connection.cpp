// The SQLite connection: one file, library.sqlite3, in the folder the caller names.
#include "library/backend.h"

#include <sqlite3.h>

#include <filesystem>
#include <map>

namespace cw::library {

namespace {

// Keeps the library in one SQLite file and runs the caller's SQL on it. query() takes a compiled
// statement from the cache, binds the parameters, steps to the end and returns copies of all rows,
// so a result does not depend on the statement afterwards. script() goes round the cache and takes
// several statements at once. The handle is opened without SQLite's own mutex, so two threads must
// not use one connection at the same time.
constexpr int kBusyTimeoutMs = 30000;

// Owns the database handle and every statement compiled on it. Begin, commit and rollback are
// ordinary statements that go through query() and its cache.
class SqliteConnection : public Connection {
public:
    explicit SqliteConnection(const std::string& folder)
    {
        // A folder that already exists is no error. The second test catches a path that exists but
        // is something else.
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec || !std::filesystem::is_directory(folder))
            throw LibraryError("the library folder " + folder + " cannot be used: " +
                               (ec ? ec.message() : "it is not a folder"));
        path_ = (std::filesystem::path(folder) / "library.sqlite3").string();
        if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            // SQLite usually hands back a handle even when opening fails. The message belongs to
            // it, so it is copied before the close, and the handle must be closed here because a
            // constructor that throws gets no destructor call.
            const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            db_ = nullptr;
            throw LibraryError("cannot open the library " + path_ + ": " + why);
        }
        sqlite3_busy_timeout(db_, kBusyTimeoutMs);
        // Foreign key checks are a setting of the connection, not of the file, so they are turned
        // on at each open. With WAL, readers can go on while another connection writes.
        script("PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON; PRAGMA synchronous=NORMAL;");
    }

    ~SqliteConnection() override
    {
        // Statements go first: sqlite3_close refuses to close a handle that still has unfinalized
        // ones.
        for (auto& [sql, stmt] : statements_)
            sqlite3_finalize(stmt);
        sqlite3_close(db_);
    }

    BackendKind kind() const override { return BackendKind::Sqlite; }

    std::vector<Row> query(const std::string& sql, const Params& params) override
    {
        sqlite3_stmt* stmt = prepared(sql);
        // A cached statement may still carry an earlier call's state. SQLite refuses to bind to
        // one that is running, so the reset comes first.
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        // SQLite numbers parameters from 1, so params[0] goes to index 1.
        for (std::size_t i = 0; i < params.size(); ++i)
            bind(stmt, static_cast<int>(i + 1), params[i]);
        std::vector<Row> rows;
        for (;;) {
            const int rc = sqlite3_step(stmt);
            if (rc == SQLITE_DONE)
                break;
            if (rc != SQLITE_ROW) {
                // The message is copied before the reset, and the reset leaves the cached
                // statement ready for its next use.
                const std::string why = sqlite3_errmsg(db_);
                sqlite3_reset(stmt);
                throw LibraryError("library " + path_ + ": " + why);
            }
            rows.push_back(readRow(stmt));
        }
        sqlite3_reset(stmt);
        return rows;
    }

    // Counts the rows of the last INSERT, UPDATE or DELETE; a SELECT in between does not set it
    // back to 0.
    std::int64_t changes() override { return sqlite3_changes64(db_); }

    void script(const std::string& sql) override
    {
        char* message = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            // SQLite allocates the message, so it is copied and then freed before the throw.
            const std::string why = message ? message : sqlite3_errmsg(db_);
            sqlite3_free(message);
            throw LibraryError("library " + path_ + ": " + why);
        }
    }

    // IMMEDIATE takes the write lock at the start, so waiting for another writer happens here and
    // not halfway through, when a read has to turn into a write.
    void begin() override { query("BEGIN IMMEDIATE", {}); }
    void commit() override { query("COMMIT", {}); }
    void rollback() override { query("ROLLBACK", {}); }
    void lockSchema() override {} // BEGIN IMMEDIATE already holds the only write lock

    std::vector<std::string> plan(const std::string& sql, const Params& params) override
    {
        std::vector<std::string> lines;
        // The readable step is the last column of each plan row; those before it are numbers.
        for (const Row& row : query("EXPLAIN QUERY PLAN " + sql, params))
            lines.push_back(row.back().asText());
        return lines;
    }

    // Needs exactly this type: SQLite then makes the column the row id and fills it in by itself,
    // which it does not do for BIGINT PRIMARY KEY.
    std::string autoKeyType() const override { return "INTEGER PRIMARY KEY"; }
    std::string blobType() const override { return "BLOB"; }
    std::string realType() const override { return "REAL"; }
    // The rows live in the key's tree instead of a second index beside the table.
    std::string keyOrderedTable() const override { return " WITHOUT ROWID"; }

private:
    // The cache is keyed by the exact text and is emptied only by the destructor, so values belong
    // in parameters: Library::records() has just three texts, whatever it is asked. Only the first
    // statement of a text is compiled; several need script().
    sqlite3_stmt* prepared(const std::string& sql)
    {
        if (auto it = statements_.find(sql); it != statements_.end())
            return it->second;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                               nullptr) != SQLITE_OK)
            throw LibraryError("library " + path_ + ": " + sqlite3_errmsg(db_));
        statements_.emplace(sql, stmt);
        return stmt;
    }

    static void bind(sqlite3_stmt* stmt, int index, const Value& v)
    {
        if (v.isNull())
            sqlite3_bind_null(stmt, index);
        else if (v.isInt())
            sqlite3_bind_int64(stmt, index, v.asInt());
        else if (v.isReal())
            sqlite3_bind_double(stmt, index, v.asReal());
        else if (v.isBlob())
            sqlite3_bind_blob64(stmt, index, v.asBlob().data(), v.asBlob().size(), SQLITE_TRANSIENT);
        else {
            // This string ends with the branch, so SQLITE_TRANSIENT has SQLite make its own copy.
            // An empty string is bound as empty text, not as NULL.
            const std::string text = v.asText();
            sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        }
    }

    static Row readRow(sqlite3_stmt* stmt)
    {
        Row row;
        const int n = sqlite3_column_count(stmt);
        for (int c = 0; c < n; ++c) {
            // SQLite types each value, not the column: a credit total in which no record has a
            // value arrives as the integer 0, not as a real.
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER:
                row.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(stmt, c)));
                break;
            case SQLITE_FLOAT:
                row.emplace_back(sqlite3_column_double(stmt, c));
                break;
            case SQLITE_TEXT:
                // The length comes from SQLite, so a zero byte inside the text does not cut it
                // short.
                row.emplace_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                                             static_cast<std::size_t>(sqlite3_column_bytes(stmt, c))));
                break;
            case SQLITE_BLOB: {
                // For an empty blob SQLite returns a null pointer and length 0, which gives an
                // empty Blob.
                const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt, c));
                row.emplace_back(Blob(p, p + sqlite3_column_bytes(stmt, c)));
                break;
            }
            default:
                row.emplace_back();
            }
        }
        return row;
    }

    sqlite3* db_ = nullptr;
    std::string path_;
    std::map<std::string, sqlite3_stmt*> statements_;
};

} // namespace

std::unique_ptr<Connection> openSqlite(const std::string& folder) { return std::make_unique<SqliteConnection>(folder); }

} // namespace cw::library
