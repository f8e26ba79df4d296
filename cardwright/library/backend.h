// The database connection the record library talks through, with one implementation for SQLite and one
// for PostgreSQL. Every statement is prepared once per connection and run with bound parameters; SQL text
// never carries a value. Statements are written with "?" placeholders, which the PostgreSQL connection
// turns into "$1", "$2", ... Failures throw LibraryError with a message fit for the user (a connection
// string in it has its password masked).
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace cw::library {

class LibraryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using Blob = std::vector<std::uint8_t>;

// A parameter or a result column.
class Value {
public:
    Value() = default;
    Value(std::nullptr_t) {}
    Value(std::int64_t v) : v_(v) {}
    Value(std::uint32_t v) : v_(static_cast<std::int64_t>(v)) {}
    Value(int v) : v_(static_cast<std::int64_t>(v)) {}
    Value(double v) : v_(v) {}
    Value(std::string v) : v_(std::move(v)) {}
    Value(const char* v) : v_(std::string(v)) {}
    Value(Blob v) : v_(std::move(v)) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(v_); }
    bool isInt() const { return std::holds_alternative<std::int64_t>(v_); }
    bool isReal() const { return std::holds_alternative<double>(v_); }
    bool isText() const { return std::holds_alternative<std::string>(v_); }
    bool isBlob() const { return std::holds_alternative<Blob>(v_); }

    // Conversions for reading results: a null reads as 0 or empty, a number as the other kind of number.
    std::int64_t asInt() const;
    double asReal() const;
    std::string asText() const;
    const Blob& asBlob() const;

private:
    std::variant<std::monostate, std::int64_t, double, std::string, Blob> v_;
};

using Row = std::vector<Value>;
using Params = std::vector<Value>;

enum class BackendKind { Sqlite, Postgresql };

class Connection {
public:
    virtual ~Connection() = default;
    virtual BackendKind kind() const = 0;

    // Runs one statement with its parameters; the rows it returns (none for most writes).
    virtual std::vector<Row> query(const std::string& sql, const Params& params = {}) = 0;
    // Rows the last statement changed.
    virtual std::int64_t changes() = 0;
    // Runs statements without parameters: schema steps only.
    virtual void script(const std::string& sql) = 0;

    // A write transaction. SQLite takes the write lock at once, so two writers queue rather than fail.
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    // Within a transaction: makes other connections that migrate the schema wait until it ends.
    virtual void lockSchema() = 0;

    // The query plan of a statement, a line per step.
    virtual std::vector<std::string> plan(const std::string& sql, const Params& params) = 0;

    // Type names of the schema: the column of an automatic key, of bytes and of a real number.
    virtual std::string autoKeyType() const = 0;
    virtual std::string blobType() const = 0;
    virtual std::string realType() const = 0;
    // What ends the definition of a table that is stored in the order of its primary key.
    virtual std::string keyOrderedTable() const = 0;
};

// Commits when told to, rolls back when it goes out of scope otherwise.
class Transaction {
public:
    explicit Transaction(Connection& c) : c_(c) { c_.begin(); }
    ~Transaction()
    {
        if (!done_) {
            try {
                c_.rollback();
            } catch (...) {
            }
        }
    }
    void commit()
    {
        c_.commit();
        done_ = true;
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    Connection& c_;
    bool done_ = false;
};

// library.sqlite3 in folder (made when missing), in WAL mode with a busy timeout.
std::unique_ptr<Connection> openSqlite(const std::string& folder);
// A postgresql:// or postgres:// connection string.
std::unique_ptr<Connection> openPostgresql(const std::string& url);

// The location with any password replaced by "***": the user:password part of a URL and a password=
// parameter.
std::string maskLocation(const std::string& location);
// text with every occurrence of the location's password replaced by "***".
std::string maskPassword(const std::string& text, const std::string& location);

} // namespace cw::library
