// A PostgreSQL 15 server of its own for the library tests: initdb into a temporary folder, the server
// listening on a Unix socket in that folder only (no TCP), stopped and removed at the end. Run as root,
// the server runs as the "postgres" system user that Debian's package creates. Each test takes a fresh
// database from it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace cw::test {

class PostgresServer : public ::testing::Environment {
public:
    // The server starts with the first database a test asks for, so tests that need none start none.
    void TearDown() override;

    // Empty while the server runs; otherwise why it does not.
    const std::string& error() const { return error_; }
    // A new, empty database: its postgresql:// connection string.
    std::string newDatabase();
    // The connection string of a database of the server.
    std::string url(const std::string& database) const;

    // The one instance, registered by the test program's start.
    static PostgresServer& instance();

private:
    void start();
    bool run(const std::string& what, const std::string& command);

    std::filesystem::path folder_;
    std::string asServer_; // what runs a command as the server's user
    std::string error_ = "the PostgreSQL server was not started";
    bool attempted_ = false;
    bool started_ = false;
    int databases_ = 0;
};

} // namespace cw::test
