/*
 * Runs a private PostgreSQL server through shell commands and hands out databases on it. The first
 * newDatabase() calls start(), which prepares the folder, then runs initdb and pg_ctl; later calls
 * only add a database. error_ carries the outcome between them: while it holds text, newDatabase()
 * returns an empty string instead of connecting.
 */
#include "postgres_server.h"

#include "library/backend.h"
#include "support/temp_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace cw::test {

namespace {

const std::filesystem::path kBin = "/usr/lib/postgresql/15/bin";

std::string quoted(const std::string& text) { return "'" + text + "'"; }

std::string fileText(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

// Initialising this reference calls instance() before main, so gtest knows the environment by the
// time it runs the tests.
static const PostgresServer& registered = PostgresServer::instance();

PostgresServer& PostgresServer::instance()
{
    static PostgresServer* server = [] {
        auto* s = new PostgresServer;
        ::testing::AddGlobalTestEnvironment(s); // gtest owns it from here
        return s;
    }();
    return *server;
}

bool PostgresServer::run(const std::string& what, const std::string& command)
{
    const std::filesystem::path log = folder_ / (what + ".log");
    const std::string line = asServer_ + command + " >" + quoted(log.string()) + " 2>&1";
    if (std::system(line.c_str()) == 0)
        return true;
    error_ = "PostgreSQL " + what + " failed: " + line + "\n" + fileText(log);
    return false;
}

void PostgresServer::start()
{
    // Set before anything can fail, so a failed start is not tried again for each later test.
    attempted_ = true;
    if (!std::filesystem::exists(kBin / "initdb") || !std::filesystem::exists(kBin / "pg_ctl")) {
        error_ = "the PostgreSQL 15 server programs are missing (" + kBin.string() +
                 "): install the postgresql package (scripts/install-deps.sh)";
        return;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "cw-pg-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        error_ = "cannot make a temporary folder for the PostgreSQL server";
        return;
    }
    folder_ = pattern;
    if (geteuid() == 0) {
        // initdb refuses to run as root: the server runs as the package's system user.
        const passwd* user = getpwnam("postgres");
        if (!user) {
            error_ = "running as root, but there is no \"postgres\" system user to run the server as";
            return;
        }
        // mkdtemp makes the folder with mode 0700, so without the change of owner the postgres
        // user could not create the data folder in it.
        if (chown(folder_.c_str(), user->pw_uid, user->pw_gid) != 0) {
            error_ = "cannot hand " + folder_.string() + " to the postgres user";
            return;
        }
        asServer_ = "runuser -u postgres -- ";
    }
    const std::string data = (folder_ / "data").string();
    if (!run("initdb", (kBin / "initdb").string() + " -D " + quoted(data) +
                           " -U postgres --auth=trust --locale=C -E UTF8 --no-sync"))
        return;
    // The '' meets the single quotes that quoted() adds without escaping and vanishes in the
    // shell, which leaves listen_addresses= with an empty value.
    const std::string options = "-c listen_addresses='' -k " + folder_.string() + " -c fsync=off";
    if (!run("start", (kBin / "pg_ctl").string() + " -D " + quoted(data) + " -l " +
                          quoted((folder_ / "server.log").string()) + " -w -t 60 -o " + quoted(options) + " start"))
        return;
    started_ = true;
    // Drops the initial "not started" text, which would otherwise keep newDatabase() from
    // connecting.
    error_.clear();
}

void PostgresServer::TearDown()
{
    // The -w makes pg_ctl wait until the server has gone, so the folder is not deleted under a
    // running one.
    if (started_)
        run("stop", (kBin / "pg_ctl").string() + " -D " + quoted((folder_ / "data").string()) +
                        " -m immediate -w stop");
    started_ = false;
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
}

std::string PostgresServer::url(const std::string& database) const
{
    // The host is a folder, which libpq takes as the place of the Unix socket.
    return "postgresql://postgres@/" + database + "?host=" + folder_.string();
}

std::string PostgresServer::newDatabase()
{
    if (!attempted_)
        start();
    if (!error_.empty())
        return {};
    const std::string name = "library_" + std::to_string(getpid()) + "_" + std::to_string(++databases_);
    // CREATE DATABASE needs a connection to an existing database; initdb makes the one called
    // postgres.
    library::openPostgresql(url("postgres"))->script("CREATE DATABASE " + name);
    return url(name);
}

} // namespace cw::test
