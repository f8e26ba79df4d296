// One library test suite for both databases: each case runs on SQLite in a temporary folder and on a
// fresh database of the tests' own PostgreSQL server. Rows are built here directly, with blocks whose
// bytes follow from serial number, time index and a salt, so a test can make the same record again or
// one that differs only in its bytes.
#pragma once

#include "library/library.h"
#include "postgres_server.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace cw::test {

enum class Db { Sqlite, Postgresql };

inline std::string dbName(const ::testing::TestParamInfo<Db>& info)
{
    return info.param == Db::Sqlite ? "Sqlite" : "Postgresql";
}

inline library::Blob block(std::uint32_t serial, std::uint32_t timeIndex, std::uint8_t salt = 0)
{
    library::Blob b(1024);
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<std::uint8_t>(serial * 31 + timeIndex * 7 + i * 13 + salt);
    return b;
}

inline library::LogRow logRow(std::uint32_t serial, std::uint32_t timeIndex, int type = 9,
                              const std::string& typeName = "POWER_UP", std::uint8_t salt = 0)
{
    library::LogRow r;
    r.serial = serial;
    r.timeIndex = timeIndex;
    r.block = block(serial, timeIndex, salt);
    r.recordType = type;
    r.typeName = typeName;
    r.firmware = "FW " + std::to_string(serial);
    r.dataset = "EUR01002";
    return r;
}

inline library::LogRow credit(std::uint32_t serial, std::uint32_t timeIndex, double value)
{
    library::LogRow r = logRow(serial, timeIndex, 255, "CASH_CREDIT_TRANSACTION");
    r.outcome = library::Outcome::Credit;
    r.creditValue = value;
    r.detail = std::to_string(static_cast<int>(value)) + " EUR";
    return r;
}

inline library::LogRow reject(std::uint32_t serial, std::uint32_t timeIndex, const std::string& reason)
{
    library::LogRow r = logRow(serial, timeIndex, 0, "REJECT");
    r.outcome = library::Outcome::Reject;
    r.rejectReason = reason;
    r.detail = reason;
    return r;
}

inline library::UploadInfo upload(const std::string& time, const std::string& file = "card.nrc")
{
    library::UploadInfo u;
    u.time = time;
    u.host = "station-1";
    u.user = "operator";
    u.sourceFile = file;
    return u;
}

class LibraryTest : public ::testing::TestWithParam<Db> {
protected:
    void SetUp() override
    {
        if (GetParam() == Db::Sqlite) {
            location = (folder.path() / "library").string();
        } else {
            location = PostgresServer::instance().newDatabase();
            ASSERT_FALSE(location.empty()) << PostgresServer::instance().error();
        }
    }

    std::unique_ptr<library::Library> open() { return library::openLibrary(location); }

    std::int64_t count(library::Library& lib, const std::string& table)
    {
        return lib.connection().query("SELECT COUNT(*) FROM " + table, {}).at(0).at(0).asInt();
    }

    TempFolder folder;
    std::string location;
};

} // namespace cw::test
